/*
 * Keeps records in the order they were packed and a separate list of rows that refer to them, so
 * rows can be handed out in another order without moving records. Values are decoded only when a
 * row is loaded.
 */
#include "engine/api/PackedTableRows.h"

#include "engine/api/SqlRowValues.h"

namespace korvane::engine {

// records_ is built on the member layout_, not on the parameter, which may be gone while the rows
// are still in use.
PackedTableRows::PackedTableRows(const TABSRecordLayout& layout, size_t records)
    : layout_(layout), records_(layout_) {
    records_.reserve(records);
    rows_.reserve(records);
    ids_.reserve(records);
}

// The record must already be packed in records().
void PackedTableRows::add(size_t record, sql::RowId id) {
    rows_.push_back(records_.at(record));
    ids_.push_back(id);
}

void PackedTableRows::load(size_t row, sql::SqlRow& into) const {
    loadSqlRow(layout_, records_, rows_[row], into);
}

void PackedTableRows::loadValues(size_t row, db::RecordBuffer& into) const {
    loadRowValues(layout_, records_, rows_[row], into);
}

void PackedTableRows::loadValue(size_t row, size_t column, sql::Value& into) const {
    loadSqlValue(layout_, records_, rows_[row], static_cast<int>(column), into);
}

} // namespace korvane::engine
