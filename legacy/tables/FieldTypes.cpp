/*
 * Decides which type codes a table may store and converts between a field's declared length and
 * the bytes it takes in a record. storedFieldSize is used when a table is laid out, and
 * declaredFieldLength undoes it for an opened one, so the amounts added for text in one must match
 * those subtracted in the other.
 */
#include "legacy/tables/FieldTypes.h"

#include "legacy/tables/LegacyTableError.h"

namespace korvane::legacy {

namespace {
const std::string kCreateTable = "Error in TLegacyDataManager.CreateTable - ";
}

// Works on the raw code, so a damaged byte can be tested before it is cast to the enum. The gaps
// 13, 14 and 19 to 23 are refused, as are 0 and ftAutoInc (200).
bool isStoredFieldType(std::uint8_t code) {
    using enum TLegacyFieldType;
    const auto is = [code](TLegacyFieldType type) { return code == std::uint8_t(type); };
    const auto within = [code](TLegacyFieldType first, TLegacyFieldType last) {
        return code >= std::uint8_t(first) && code <= std::uint8_t(last);
    };
    return within(ftString, ftBytes) || within(ftBlob, ftFmtMemo) || is(ftWideString) ||
           is(ftLargeint);
}

bool isBlobFieldType(TLegacyFieldType type) {
    return type == TLegacyFieldType::ftBlob || type == TLegacyFieldType::ftMemo ||
           type == TLegacyFieldType::ftGraphic || type == TLegacyFieldType::ftFmtMemo;
}

std::int32_t storedFieldSize(TLegacyFieldType type, int declaredLength) {
    using enum TLegacyFieldType;
    switch (type) {
    case ftString:
        if (declaredLength <= 0) {
            throw ELegacyTableError(kCreateTable + "illegal string size !");
        }
        // The extra byte holds the closing zero: a declared length of 10 takes 11 bytes.
        return declaredLength + 1;
    case ftWideString:
        if (declaredLength <= 0) {
            throw ELegacyTableError(kCreateTable + "illegal wide string size !");
        }
        // The length counts bytes, not characters: 20 gives 22, room for ten UTF-16 units and a
        // zero unit.
        return declaredLength + 2;
    case ftBytes:
        if (declaredLength <= 0) {
            throw ELegacyTableError(kCreateTable + "illegal ftBytes size !");
        }
        return declaredLength;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
        return 2;
    case ftInteger:
    case ftAutoInc:
        return 4;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint:
        return 8;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
        // Blob fields take no bytes in the field area of a record.
        return 0;
    default:
        throw ELegacyTableError(kCreateTable + "Unsupported DB type!");
    }
}

int declaredFieldLength(TLegacyFieldType type, std::int32_t storedSize) {
    switch (type) {
    case TLegacyFieldType::ftString:
        return storedSize - 1;
    case TLegacyFieldType::ftWideString:
        return storedSize - 2;
    case TLegacyFieldType::ftBytes:
        return storedSize;
    default:
        return 0;
    }
}

} // namespace korvane::legacy
