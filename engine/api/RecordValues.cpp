/*
 * Converts fields and whole records between the bytes of an engine record and optional UTF-8
 * strings, where an unset value is a null. Storing goes by base type: text passes through the code
 * page, whole numbers are parsed and laid out as bytes, and other types raise. Loading does the
 * reverse, and the record-wide functions loop over the layout's fields and hand each one to the
 * single-field functions. The two switches at the end map field types each way, but they are not
 * inverses, since several engine types share one platform type.
 */
#include "engine/api/RecordValues.h"

#include "engine/errors/AnsiText.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/CodePage.h"
#include "platform/os/Secret.h"

#include <charconv>
#include <cstring>

namespace korvane::engine {
namespace {

// Being noreturn, it can end a function that must give a value, as it does in loadFieldBytes.
[[noreturn]] void unsupported(const TABSFieldDef& field) {
    raise(nativeError::UnsupportedValue, "Field '%s' has a type whose values cannot be converted",
          field.name.c_str());
}

// The range test holds only while the enumeration keeps the signed types next to each other, from
// 8 to 64 bits.
bool isSignedInteger(TABSBaseFieldType type) {
    return type >= TABSBaseFieldType::bftSignedInt8 && type <= TABSBaseFieldType::bftSignedInt64;
}

// The widest type here has 32 bits, so each value of these types fits the int64_t that
// storeFieldValue parses into.
bool isUnsignedInteger(TABSBaseFieldType type) {
    return type >= TABSBaseFieldType::bftUnsignedInt8 &&
           type <= TABSBaseFieldType::bftUnsignedInt32;
}

} // namespace

void storeFieldValue(const TABSRecordLayout& layout, int fieldNo, const db::FieldValue& value,
                     uint8_t* record) {
    const TABSFieldDef& field = layout.field(fieldNo);
    if (!value) {
        layout.setNull(record, fieldNo);
        return;
    }
    if (isAnsiTextType(field.baseType)) {
        // ASCII has the same bytes in UTF-8 and in the code page, so such a text is stored from
        // the caller's own string, and no copy is made that would need wiping.
        if (isAsciiText(*value)) {
            layout.setString(record, fieldNo, *value);
            return;
        }
        // The converted text may be a password: wiped, not just freed.
        std::string stored = toStoredText(*value, field.name);
        // Declared after the string, so it is destroyed before it: the wipe runs while the bytes
        // are still owned, also when setString throws.
        const WipeAtExit wipe([&stored] { wipeSecret(stored); });
        layout.setString(record, fieldNo, stored);
        return;
    }
    if (isSignedInteger(field.baseType) || isUnsignedInteger(field.baseType)) {
        int64_t number = 0;
        const char* end = value->data() + value->size();
        // The parse has to use up the whole text. For '12a' it stops at the 'a', and a leading
        // space or plus sign stops it at once, so these raise.
        if (std::from_chars(value->data(), end, number).ptr != end)
            raise(nativeError::UnsupportedValue, "'%s' is not a valid integer value for field '%s'",
                  value->c_str(), field.name.c_str());
        uint8_t bytes[8] = {};
        // The lowest byte goes first, so a narrower field finds its value at the front: -2 becomes
        // FE FF FF and so on, and the first two bytes alone are -2 in 16 bits.
        for (uint32_t i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(number) >> (8 * i));
        layout.setField(record, fieldNo, bytes);
        return;
    }
    unsupported(field);
}

void loadAnsiText(std::string_view ansi, db::FieldValue& into) {
    // Only bytes above 127 differ between the code page and UTF-8: the single byte E9 of an e with
    // an acute accent has to become the two bytes C3 A9.
    if (!isAsciiText(ansi))
        into = ansiToUtf8(ansi);
    else if (into) // most text: no conversion, and the room kept
        into->assign(ansi);
    else
        into.emplace(ansi);
}

void loadFieldValue(const TABSRecordLayout& layout, int fieldNo, const uint8_t* record,
                    db::FieldValue& into) {
    const TABSFieldDef& field = layout.field(fieldNo);
    // The null flag is asked first because loadFieldBytes cannot tell a null: it turns whatever
    // bytes it gets into digits.
    if (layout.isNull(record, fieldNo)) {
        into.reset();
    } else if (isAnsiTextType(field.baseType)) {
        const auto* text = reinterpret_cast<const char*>(record + field.offset);
        // The text ends at its first zero byte or at the end of the field, so one that fills the
        // field needs no terminator.
        loadAnsiText(std::string_view(text, strnlen(text, field.recordSize)), into);
    } else {
        into = loadFieldBytes(field, record + field.offset);
    }
}

db::FieldValue loadFieldValue(const TABSRecordLayout& layout, int fieldNo, const uint8_t* record) {
    db::FieldValue value;
    loadFieldValue(layout, fieldNo, record, value);
    return value;
}

// Gives a whole number as decimal digits, reading just recordSize bytes with the lowest first,
// which is the order storeFieldValue writes.
db::FieldValue loadFieldBytes(const TABSFieldDef& field, const uint8_t* bytes) {
    if (isSignedInteger(field.baseType) || isUnsignedInteger(field.baseType)) {
        uint64_t raw = 0;
        for (uint32_t i = 0; i < field.recordSize; ++i)
            raw |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        // Extends the sign of a narrow number. For two bytes FE FF, raw is FFFE and its shift by
        // 15 leaves 1, so the bits from 16 up are filled and the result is -2. Eight bytes need no
        // filling, and a shift by 64 would be undefined.
        if (isSignedInteger(field.baseType) && field.recordSize < 8 &&
            (raw >> (8 * field.recordSize - 1)) != 0)
            raw |= ~uint64_t{0} << (8 * field.recordSize);
        return isSignedInteger(field.baseType) ? std::to_string(static_cast<int64_t>(raw))
                                               : std::to_string(raw);
    }
    unsupported(field);
}

void storeRecordValues(const TABSRecordLayout& layout, const db::RecordBuffer& values,
                       uint8_t* record) {
    // Each value stored as it is held, not copied: a copy of a password would be let go
    // unwiped.
    static const db::FieldValue kMissing;
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const size_t at = static_cast<size_t>(i);
        // Both arms are const lvalues of one type, so the choice is a reference and not a copy; a
        // temporary in place of kMissing would bring the copy back. With three values for five
        // fields, the last two become null.
        storeFieldValue(layout, i, at < values.size() ? values[at] : kMissing, record);
    }
}

void loadRecordValues(const TABSRecordLayout& layout, const uint8_t* record,
                      db::RecordBuffer& into) {
    // Values that stay within the size keep their strings for loadAnsiText to fill again; added
    // ones start as null.
    into.resize(static_cast<size_t>(layout.fieldCount()));
    for (int i = 0; i < layout.fieldCount(); ++i)
        loadFieldValue(layout, i, record, into[static_cast<size_t>(i)]);
}

db::RecordBuffer loadRecordValues(const TABSRecordLayout& layout, const uint8_t* record) {
    db::RecordBuffer values;
    loadRecordValues(layout, record, values);
    return values;
}

db::TFieldType platformFieldType(TABSAdvancedFieldType type) {
    using A = TABSAdvancedFieldType;
    using P = db::TFieldType;
    switch (type) {
    case A::aftChar:
    case A::aftString:
        return P::ftString;
    case A::aftWideChar:
    case A::aftWideString:
        return P::ftWideString;
    case A::aftShortint:
    case A::aftSmallint:
    case A::aftByte:
        return P::ftSmallint;
    case A::aftInteger:
        return P::ftInteger;
    case A::aftLargeint:
        return P::ftLargeint;
    case A::aftWord:
    case A::aftCardinal:
        return P::ftWord;
    // The auto-increment types of all widths become one platform type, so the width cannot be told
    // from the result.
    case A::aftAutoInc:
    case A::aftAutoIncShortint:
    case A::aftAutoIncSmallint:
    case A::aftAutoIncInteger:
    case A::aftAutoIncLargeint:
    case A::aftAutoIncByte:
    case A::aftAutoIncWord:
    case A::aftAutoIncCardinal:
        return P::ftAutoInc;
    case A::aftSingle:
    case A::aftDouble:
    case A::aftExtended:
        return P::ftFloat;
    case A::aftBoolean:
        return P::ftBoolean;
    case A::aftCurrency:
        return P::ftCurrency;
    case A::aftDate:
        return P::ftDate;
    case A::aftTime:
        return P::ftTime;
    case A::aftDateTime:
    case A::aftTimeStamp:
        return P::ftDateTime;
    case A::aftBytes:
        return P::ftBytes;
    case A::aftVarBytes:
        return P::ftVarBytes;
    case A::aftBlob:
    case A::aftGraphic:
        return P::ftBlob;
    case A::aftMemo:
    case A::aftFormattedMemo:
        return P::ftMemo;
    case A::aftWideMemo:
        return P::ftWideMemo;
    case A::aftGuid:
        return P::ftGuid;
    // With no default label, a compiler can warn when a new enumerator has no case here. A value
    // without a case still ends as ftUnknown.
    case A::aftUnknown:
        break;
    }
    return P::ftUnknown;
}

// Takes just the five platform types listed and raises for the rest, ftAutoInc among them. A round
// trip can change the type: aftByte becomes ftSmallint, which comes back as aftSmallint.
TABSAdvancedFieldType engineFieldType(db::TFieldType type) {
    using A = TABSAdvancedFieldType;
    using P = db::TFieldType;
    switch (type) {
    case P::ftString:
        return A::aftString;
    case P::ftSmallint:
        return A::aftSmallint;
    case P::ftInteger:
        return A::aftInteger;
    case P::ftLargeint:
        return A::aftLargeint;
    case P::ftWord:
        return A::aftWord;
    default:
        break;
    }
    raise<nativeError::UnsupportedValue>(static_cast<int>(type));
}

} // namespace korvane::engine
