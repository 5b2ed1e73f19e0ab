#pragma once

#include "engine/records/PackedRecords.h"
#include "engine/records/RecordLayout.h"
#include "engine/sql/SqlTable.h"
#include "platform/db/FieldTypes.h"

#include <vector>

namespace korvane::engine {

// Records and dataset values as the SQL executor sees them: text in the code page, whole
// numbers as numbers, other types as their text.

std::vector<sql::SqlColumn> sqlColumns(const TABSRecordLayout& layout);
sql::SqlRow loadSqlRow(const TABSRecordLayout& layout, const uint8_t* record);
// A record of records, packed with that layout, as a row written over into (whose texts keep
// their room).
void loadSqlRow(const TABSRecordLayout& layout, const PackedRecords& records,
                const PackedRecords::Packed& packed, sql::SqlRow& into);
// Such a record straight as dataset values (the same as its row's), written over into
// (whose texts keep their room).
void loadRowValues(const TABSRecordLayout& layout, const PackedRecords& records,
                   const PackedRecords::Packed& packed, db::RecordBuffer& into);
// One field of such a record, written over into.
void loadSqlValue(const TABSRecordLayout& layout, const PackedRecords& records,
                  const PackedRecords::Packed& packed, int fieldNo, sql::Value& into);
// Writes every value of the row into record (which has the layout's size).
void storeSqlRow(const TABSRecordLayout& layout, const sql::SqlRow& row, uint8_t* record);
// A dataset record (UTF-8 text, one value per field) as a row.
sql::SqlRow sqlRowFromValues(const std::vector<sql::SqlColumn>& columns,
                             const db::RecordBuffer& values);
// A value of a row as a dataset value.
db::FieldValue fieldValueOf(const sql::Value& value);
// A row as dataset values, written over values (which takes the row's size).
void storeRowValues(const sql::SqlRow& row, db::RecordBuffer& values);
db::RecordBuffer valuesFromSqlRow(const sql::SqlRow& row);

} // namespace korvane::engine
