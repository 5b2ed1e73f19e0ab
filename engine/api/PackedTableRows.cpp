#include "engine/api/PackedTableRows.h"

#include "engine/api/SqlRowValues.h"

namespace korvane::engine {

PackedTableRows::PackedTableRows(const TABSRecordLayout& layout, size_t records)
    : layout_(layout), records_(layout_) {
    records_.reserve(records);
    ids_.reserve(records);
}

void PackedTableRows::add(const PackedRecords::Packed& record, sql::RowId id) {
    records_.appendCopy(record);
    ids_.push_back(id);
}

void PackedTableRows::load(size_t row, sql::SqlRow& into) const {
    loadSqlRow(layout_, records_, records_.at(row), into);
}

void PackedTableRows::loadValue(size_t row, size_t column, sql::Value& into) const {
    loadSqlValue(layout_, records_, records_.at(row), static_cast<int>(column), into);
}

} // namespace korvane::engine
