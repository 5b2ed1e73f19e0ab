#pragma once

#include "engine/records/RecordLayout.h"
#include "engine/storage/FieldTypes.h"
#include "platform/db/FieldTypes.h"

#include <cstdint>
#include <string_view>

namespace korvane::engine {

// Values cross between the dataset layer (UTF-8 text, one value per field) and records
// (Windows-1252 text and binary numbers) here. Text fields and whole numbers are
// converted; a value of another type raises native error 30449.

// Writes every value of `values` into `record`, which has the layout's size; a missing
// value is null.
void storeRecordValues(const TABSRecordLayout& layout, const db::RecordBuffer& values,
                       uint8_t* record);
db::RecordBuffer loadRecordValues(const TABSRecordLayout& layout, const uint8_t* record);
// The same written over into, whose texts keep their room.
void loadRecordValues(const TABSRecordLayout& layout, const uint8_t* record,
                      db::RecordBuffer& into);

void storeFieldValue(const TABSRecordLayout& layout, int fieldNo, const db::FieldValue& value,
                     uint8_t* record);
db::FieldValue loadFieldValue(const TABSRecordLayout& layout, int fieldNo, const uint8_t* record);
void loadFieldValue(const TABSRecordLayout& layout, int fieldNo, const uint8_t* record,
                    db::FieldValue& into);
// A text in the code page as a dataset value, written over into.
void loadAnsiText(std::string_view ansi, db::FieldValue& into);
// The value of a non-null field that is not text, from its record bytes.
db::FieldValue loadFieldBytes(const TABSFieldDef& field, const uint8_t* bytes);

// Type mapping between the platform's field types and the engine's.
db::TFieldType platformFieldType(TABSAdvancedFieldType type);
// Native error 30449 for a platform type the engine cannot store.
TABSAdvancedFieldType engineFieldType(db::TFieldType type);

} // namespace korvane::engine
