#pragma once

#include <cstdint>

namespace korvane::engine {

// Storage type of a field, one byte in the table's definitions.
enum class TABSBaseFieldType : uint8_t {
    bftUnknown = 0,
    bftChar,
    bftVarchar,
    bftWideChar,
    bftWideVarchar,
    bftSignedInt8,
    bftSignedInt16,
    bftSignedInt32,
    bftSignedInt64,
    bftUnsignedInt8,
    bftUnsignedInt16,
    bftUnsignedInt32,
    bftSingle,
    bftDouble,
    bftExtended,
    bftDate,
    bftTime,
    bftDateTime,
    bftLogical,
    bftCurrency,
    bftBytes,
    bftVarBytes,
    bftBlob,
    bftClob,
    bftWideClob,
    bftGuid,
};

// Engine type of a field as the dataset layer declares it, one byte in the definitions.
enum class TABSAdvancedFieldType : uint8_t {
    aftUnknown = 0,
    aftChar,
    aftString,
    aftWideChar,
    aftWideString,
    aftShortint,
    aftSmallint,
    aftInteger,
    aftLargeint,
    aftByte,
    aftWord,
    aftCardinal,
    aftAutoInc,
    aftAutoIncShortint,
    aftAutoIncSmallint,
    aftAutoIncInteger,
    aftAutoIncLargeint,
    aftAutoIncByte,
    aftAutoIncWord,
    aftAutoIncCardinal,
    aftSingle,
    aftDouble,
    aftExtended,
    aftBoolean,
    aftCurrency,
    aftDate,
    aftTime,
    aftDateTime,
    aftTimeStamp,
    aftBytes,
    aftVarBytes,
    aftBlob,
    aftGraphic,
    aftMemo,
    aftFormattedMemo,
    aftWideMemo,
    aftGuid,
};

TABSBaseFieldType baseTypeOf(TABSAdvancedFieldType type);

// An extended float is kept in its 10 bytes of 80-bit form, whatever long double's size.
constexpr uint32_t kExtendedSize = 10;
// A blob, clob or wide clob field's place in the record.
constexpr uint32_t kBlobFieldSize = 6;

// Bytes the field takes in a record; declaredSize matters only for text and byte types.
uint32_t fieldRecordSize(TABSBaseFieldType type, uint32_t declaredSize);

bool isBlobType(TABSBaseFieldType type);
// Zero-terminated 8-bit text: an empty value is stored as null.
bool isAnsiTextType(TABSBaseFieldType type);
bool isWideTextType(TABSBaseFieldType type);

} // namespace korvane::engine
