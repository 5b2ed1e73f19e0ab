#pragma once

#include "platform/db/DataSet.h"

#include <functional>
#include <vector>

namespace korvane::db {

// What a data-aware control or grid model is told about the dataset of its data source.
class DataSourceListener {
public:
    virtual ~DataSourceListener() = default;
    // The dataset opened or closed, the source got another dataset, or it was enabled or
    // disabled: everything shown must be read again.
    virtual void activeChanged() {}
    // The set of records or their order changed (post, delete, insert, filter, refresh).
    virtual void dataSetChanged() {}
    // Another record became current; RecNo tells which.
    virtual void dataSetScrolled() {}
    // A field of the current record was set while editing.
    virtual void recordChanged(TField* /*field*/) {}
    // The dataset entered or left edit, insert or set-key state.
    virtual void stateChanged() {}
};

// Connects data-aware controls to one dataset and passes its notifications on, unless
// disabled. Listeners must remove themselves before they are destroyed.
class TDataSource {
public:
    using DataChangeEvent = std::function<void(TDataSource&, TField* field)>;
    using StateChangeEvent = std::function<void(TDataSource&)>;

    TDataSource() = default;
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;
    ~TDataSource();

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The dataset's state as the controls see it: dsInactive without a dataset or while
    // disabled.
    TDataSetState State() const;

    void addListener(DataSourceListener& listener);
    void removeListener(DataSourceListener& listener);

    // The current record or a field of it changed (field is null for a whole record).
    DataChangeEvent OnDataChange;
    StateChangeEvent OnStateChange;

private:
    friend class TDataSet;

    void activeChanged();
    void stateChanged();
    void dataSetChanged();
    void dataSetScrolled();
    void recordChanged(TField* field);
    void dataChange(TField* field);
    template <typename Call> void tellListeners(Call call);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<DataSourceListener*> listeners_;
};

} // namespace korvane::db
