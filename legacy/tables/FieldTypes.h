#pragma once

#include <cstdint>
#include <string>

namespace korvane::legacy {

// Field types of legacy tables. The values of the stored types are the type codes of the
// field definitions in ".dat" files; ftAutoInc is never stored as a field: it is the
// table's row id shown as a column.
enum class TLegacyFieldType : std::uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftWideString = 24,
    ftLargeint = 25,
    ftAutoInc = 200,
};

// A field as callers define it: Size is the declared length of strings, wide strings and
// bytes, and ignored otherwise.
struct TLegacyFieldDef {
    std::string Name; // 8-bit code-page text
    TLegacyFieldType DataType = TLegacyFieldType::ftUnknown;
    int Size = 0;
    bool Required = false;
};

bool isStoredFieldType(std::uint8_t code);
bool isBlobFieldType(TLegacyFieldType type);
// Bytes a field of this type and declared length takes in a record. Throws the creation
// errors for unsupported types and zero lengths.
std::int32_t storedFieldSize(TLegacyFieldType type, int declaredLength);
// The declared length an opened table reports for a field of this stored size.
int declaredFieldLength(TLegacyFieldType type, std::int32_t storedSize);

} // namespace korvane::legacy
