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

// A listener's hold on one data source at a time; lets go of it when destroyed.
class DataSourceLink {
public:
    explicit DataSourceLink(DataSourceListener& listener) : listener_(listener) {}
    DataSourceLink(const DataSourceLink&) = delete;
    DataSourceLink& operator=(const DataSourceLink&) = delete;
    ~DataSourceLink() { attach(nullptr); }

    TDataSource* source() const { return source_; }
    // Listens to source instead of the present one (to none for nullptr); false when source
    // is the present one.
    bool attach(TDataSource* source) {
        if (source == source_)
            return false;
        if (source_)
            source_->removeListener(listener_);
        source_ = source;
        if (source_)
            source_->addListener(listener_);
        return true;
    }

private:
    DataSourceListener& listener_;
    TDataSource* source_ = nullptr;
};

} // namespace korvane::db
