#pragma once

#include "engine/records/PackedRecords.h"
#include "engine/records/RecordLayout.h"
#include "engine/sql/SqlTable.h"
#include "platform/db/FieldTypes.h"

#include <vector>

namespace korvane::engine {

// A table's records packed in the order they were read, handed out as rows in another order
// (an index's), kept with the result. Holds its own copy of the layout, since the result
// outlives the table it was read from.
class PackedTableRows : public sql::StoredRows {
public:
    PackedTableRows(const TABSRecordLayout& layout, size_t records);
    PackedTableRows(const PackedTableRows&) = delete;
    PackedTableRows& operator=(const PackedTableRows&) = delete;

    // Where the records are packed as they are read.
    PackedRecords& records() { return records_; }
    // Makes a record packed there the next row.
    void add(size_t record, sql::RowId id);

    size_t size() const override { return ids_.size(); }
    sql::RowId id(size_t row) const override { return ids_[row]; }
    void load(size_t row, sql::SqlRow& into) const override;
    void loadValue(size_t row, size_t column, sql::Value& into) const override;
    void prefetch(size_t row) const override { PackedRecords::prefetch(rows_[row]); }
    // The row straight as dataset values, the same as load's row would give.
    void loadValues(size_t row, db::RecordBuffer& into) const;

private:
    const TABSRecordLayout layout_;
    PackedRecords records_; // of layout_
    std::vector<PackedRecords::Packed> rows_;
    std::vector<sql::RowId> ids_;
};

} // namespace korvane::engine
