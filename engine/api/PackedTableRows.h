#pragma once

#include "engine/records/PackedRecords.h"
#include "engine/records/RecordLayout.h"
#include "engine/sql/SqlTable.h"

#include <vector>

namespace korvane::engine {

// A table's records packed one after the other in the order a result hands them out, kept
// with the result: reading them in that order goes through memory in one direction. Holds
// its own copy of the layout, since the result outlives the table it was read from.
class PackedTableRows : public sql::StoredRows {
public:
    PackedTableRows(const TABSRecordLayout& layout, size_t records);
    PackedTableRows(const PackedTableRows&) = delete;
    PackedTableRows& operator=(const PackedTableRows&) = delete;

    // Adds a record packed with the same layout, as the next row.
    void add(const PackedRecords::Packed& record, sql::RowId id);

    size_t size() const override { return ids_.size(); }
    sql::RowId id(size_t row) const override { return ids_[row]; }
    void load(size_t row, sql::SqlRow& into) const override;
    void loadValue(size_t row, size_t column, sql::Value& into) const override;
    void prefetch(size_t row) const override { PackedRecords::prefetch(records_.at(row)); }

private:
    const TABSRecordLayout layout_;
    PackedRecords records_; // of layout_
    std::vector<sql::RowId> ids_;
};

} // namespace korvane::engine
