/*
 * Presents a dataset as a table from three pieces of state: the resolved columns, a row count
 * taken at the last reset and a small cache of rows read on demand. Changes of source, state or
 * columns go through reset, which renews the columns and the count and empties the cache;
 * scrolling only announces the new current row. A cell is found by mapping its column to a field
 * index and its row to cached values. shown_ and fieldIndexes_ run in parallel and must change
 * together.
 */
#include "platform/ui/DataGridModel.h"

namespace korvane::ui {

namespace {
// Enough rows for a full screen of a tall grid.
constexpr size_t cachedRows = 128;
} // namespace

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {
    titleFont_.setBold(true);
}

void DataGridModel::SetDataSource(db::TDataSource* source) {
    if (!link_.attach(source))
        return;
    reset();
}

void DataGridModel::SetColumns(std::vector<TColumn> columns) {
    columns_ = std::move(columns);
    reset();
}

void DataGridModel::SetTitleFont(const QFont& font) {
    titleFont_ = font;
    // Without columns the last section would be -1, which is no valid range to announce.
    if (!shown_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(shown_.size()) - 1);
}

db::TDataSet* DataGridModel::dataSet() const {
    if (!link_.source() || link_.source()->State() == db::TDataSetState::dsInactive)
        return nullptr;
    return link_.source()->DataSet();
}

// Columns, count and cache change between beginResetModel and endResetModel, as Qt requires, so
// views never see a mixture of old and new. The current row is announced only afterwards, because
// a view drops its current index and selection on a reset.
void DataGridModel::reset() {
    beginResetModel();
    cache_.clear();
    resolveColumns();
    db::TDataSet* data = dataSet();
    rowCount_ = data ? data->RecordCount() : 0;
    endResetModel();
    emit currentRowChanged(currentRow());
}

// Works on the source's dataset even while that is closed, unlike dataSet(), so the columns can
// stay when the rows are gone. Each entry added to shown_ gets its counterpart in fieldIndexes_:
// with fields A, B (hidden) and C and no columns set, the indexes are 0 and 2.
void DataGridModel::resolveColumns() {
    shown_.clear();
    fieldIndexes_.clear();
    db::TDataSet* data = link_.source() ? link_.source()->DataSet() : nullptr;
    if (columns_.empty()) {
        if (!data)
            return;
        for (int i = 0; i < data->FieldCount(); ++i) {
            const db::TField& field = data->Fields()[i];
            if (!field.Visible())
                continue;
            shown_.push_back({QString::fromStdString(field.FieldName()), {}, 0});
            fieldIndexes_.push_back(i);
        }
    } else {
        shown_ = columns_;
        for (const TColumn& column : shown_) {
            const db::TField* field =
                data ? data->FindField(column.FieldName.toStdString()) : nullptr;
            // A missing field keeps its place as -1, so later columns still match their indexes;
            // data() then leaves its cells empty.
            fieldIndexes_.push_back(field ? field->Index() : -1);
        }
    }
}

void DataGridModel::dataSetScrolled() {
    emit currentRowChanged(currentRow());
}

void DataGridModel::recordChanged(db::TField*) {
    // The cache holds copies of the values, so it has to go before views are told to read the row
    // again.
    cache_.clear();
    const int current = currentRow();
    if (current >= 0 && !shown_.empty())
        emit dataChanged(index(current, 0), index(current, columnCount() - 1));
}

int DataGridModel::currentRow() const {
    db::TDataSet* data = dataSet();
    if (!data)
        return -1;
    // Record numbers start at 1 and model rows at 0: record 1 is row 0, and a RecNo below 1 means
    // no current record.
    const int recNo = data->RecNo();
    return recNo >= 1 ? recNo - 1 : -1;
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_;
}

int DataGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

// The pointer returned points into cache_ and holds only until the next call of row or the next
// clearing, since adding or erasing an entry can move the others. Null means that there is no open
// dataset or that the record could not be read; failed reads are not cached.
const db::RowValues* DataGridModel::row(int rowIndex) const {
    for (const CachedRow& cached : cache_)
        if (cached.row == rowIndex)
            return &cached.values;
    db::TDataSet* data = dataSet();
    if (!data)
        return nullptr;
    std::optional<db::RowValues> values = data->readRecordAt(rowIndex + 1);
    if (!values)
        return nullptr;
    // The row read longest ago makes room; a hit does not renew an entry. Reading a 129th row
    // drops the first one.
    if (cache_.size() >= cachedRows)
        cache_.erase(cache_.begin());
    cache_.push_back({rowIndex, std::move(*values)});
    return &cache_.back().values;
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const int fieldIndex = fieldIndexes_[static_cast<size_t>(index.column())];
    if (fieldIndex < 0)
        return {};
    const db::RowValues* values = row(index.row());
    // A record may hold fewer values than the field index asks for; such a cell stays empty, as
    // does one whose field has no value.
    if (!values || static_cast<size_t>(fieldIndex) >= values->size())
        return {};
    const db::FieldValue& value = (*values)[static_cast<size_t>(fieldIndex)];
    return value ? QString::fromStdString(*value) : QString();
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(shown_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::FontRole)
        return titleFont_;
    if (role != Qt::DisplayRole)
        return {};
    // The title is looked for in three steps: the column's own title, the field's display label,
    // and the bare field name when the dataset or field is missing.
    const TColumn& column = shown_[static_cast<size_t>(section)];
    if (!column.Title.isEmpty())
        return column.Title;
    const int fieldIndex = fieldIndexes_[static_cast<size_t>(section)];
    db::TDataSet* data = link_.source() ? link_.source()->DataSet() : nullptr;
    if (data && fieldIndex >= 0)
        return QString::fromStdString(data->Fields()[fieldIndex].DisplayLabel());
    return column.FieldName;
}

int DataGridModel::columnWidth(int column) const {
    if (column < 0 || column >= static_cast<int>(shown_.size()))
        return 0;
    // A positive Width wins, then the field's display width. A column with Width 0 whose field is
    // missing gets 10 characters.
    if (shown_[static_cast<size_t>(column)].Width > 0)
        return shown_[static_cast<size_t>(column)].Width;
    const int fieldIndex = fieldIndexes_[static_cast<size_t>(column)];
    db::TDataSet* data = link_.source() ? link_.source()->DataSet() : nullptr;
    return data && fieldIndex >= 0 ? data->Fields()[fieldIndex].DisplayWidth() : 10;
}

} // namespace korvane::ui
