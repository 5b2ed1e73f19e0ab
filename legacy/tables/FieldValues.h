#pragma once

#include "legacy/tables/TableFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::legacy {

// A record slot's bytes as the table holds them in memory.
using RecordBytes = std::vector<unsigned char>;

// A new record: zero bytes, every field NULL, row id 0.
RecordBytes blankRecord(const RecordLayout& layout, std::size_t fieldCount);
bool isFieldNull(const RecordBytes& record, const RecordLayout& layout, std::size_t field);
void setFieldNull(RecordBytes& record, const RecordLayout& layout, std::size_t field, bool null);
std::int32_t recordRowId(const RecordBytes& record, const RecordLayout& layout);
void setRecordRowId(RecordBytes& record, const RecordLayout& layout, std::int32_t rowId);

// A non-NULL field's value as 8-bit code-page text: strings up to their first zero,
// numbers in decimal, Booleans as "True"/"False", dates as "YYYY-MM-DD", times as
// "HH:MM:SS", bytes as they are. Throws for a date outside the years 1 to 9999.
std::string fieldText(const StoredField& field, const unsigned char* value);
// Stores text into a field's bytes. Throws when the text does not fit or does not parse.
void setFieldText(const StoredField& field, unsigned char* value, const std::string& text);
// Orders two non-NULL values of one field: text by the locale's collation, numbers by
// value, bytes by their byte values.
int compareFieldValues(const StoredField& field, const unsigned char* a, const unsigned char* b,
                       bool caseInsensitive);

} // namespace korvane::legacy
