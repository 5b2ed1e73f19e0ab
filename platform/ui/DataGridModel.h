#pragma once

#include "platform/db/DataSource.h"

#include <QAbstractTableModel>
#include <QFont>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::ui {

// A column of a data grid: the field it shows, its title and its width in characters.
// An empty title shows the field's display label; a width of 0 the field's display width.
struct TColumn {
    QString FieldName;
    QString Title;
    int Width = 0;
};

// The records of a data source's dataset as a read-only table. Rows are read with
// readRecordAt, so showing a row never moves the dataset's current record and a large
// dataset costs only the rows on screen. The rows read last are kept until the dataset
// changes, since a view asks for every cell of a row in turn.
class DataGridModel : public QAbstractTableModel, private db::DataSourceListener {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    db::TDataSource* DataSource() const { return link_.source(); }
    void SetDataSource(db::TDataSource* source);
    // No columns: every visible field of the dataset.
    void SetColumns(std::vector<TColumn> columns);
    void SetTitleFont(const QFont& font);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The dataset's current record as a row of the model; -1 when there is none.
    int currentRow() const;
    // Width in characters of the column.
    int columnWidth(int column) const;

signals:
    // The dataset's current record changed to row (-1: none).
    void currentRowChanged(int row);

private:
    void activeChanged() override { reset(); }
    void dataSetChanged() override { reset(); }
    void dataSetScrolled() override;
    void recordChanged(db::TField* field) override;
    void stateChanged() override { reset(); }

    db::TDataSet* dataSet() const;
    void reset();
    // The fields shown, by their index in the dataset's Fields(); -1 for a column whose
    // field the dataset lacks.
    void resolveColumns();
    const db::RowValues* row(int row) const;

    db::DataSourceLink link_{*this};
    std::vector<TColumn> columns_;
    std::vector<TColumn> shown_;
    std::vector<int> fieldIndexes_;
    QFont titleFont_;
    int rowCount_ = 0;

    // Values may be passwords: wiped wherever a cached row is let go.
    struct CachedRow {
        int row;
        db::RowValues values;

        CachedRow(int rowNo, db::RowValues rowValues) : row(rowNo), values(std::move(rowValues)) {}
        CachedRow(CachedRow&&) noexcept = default;
        CachedRow& operator=(CachedRow&& other) noexcept {
            db::wipeValues(values);
            row = other.row;
            values = std::move(other.values);
            return *this;
        }
        ~CachedRow() { db::wipeValues(values); }
    };
    mutable std::vector<CachedRow> cache_;
};

} // namespace korvane::ui
