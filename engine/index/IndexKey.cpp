#include "engine/index/IndexKey.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/FieldTypes.h"
#include "platform/os/Collation.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvane::engine {

TABSIndexKeyLayout::TABSIndexKeyLayout(const TABSRecordLayout& layout, const TABSIndexDef& def)
    : layout_(layout) {
    uint64_t shortOffset = 0, fullOffset = 0;
    for (const auto& column : def.columns) {
        int fieldNo = layout.fieldNo(column.fieldName);
        if (fieldNo < 0)
            raise<nativeError::IndexFieldNotFound>(column.fieldName.c_str());
        const TABSFieldDef& field = layout.field(fieldNo);
        if (isBlobType(field.baseType))
            raise<nativeError::IndexBlobField>(field.name.c_str());
        TABSKeyPart part;
        part.fieldNo = fieldNo;
        part.type = field.baseType;
        part.descending = column.descending;
        part.caseInsensitive = column.caseInsensitive;
        uint32_t d = field.recordSize;
        if (column.maxIndexedSize < d) {
            part.shortSize = column.maxIndexedSize + 3;
            part.addedSize = 2;
        } else {
            part.shortSize = d + 1;
        }
        part.fullSize = d + 1;
        part.shortOffset = static_cast<uint32_t>(shortOffset);
        part.fullOffset = static_cast<uint32_t>(fullOffset);
        shortOffset += part.shortSize;
        fullOffset += part.fullSize;
        parts_.push_back(part);
    }
    // A key must fit its 16-bit size; the tree refuses keys too large for its pages.
    if (shortOffset > std::numeric_limits<uint16_t>::max())
        raise<nativeError::IndexKeyTooLarge>();
    shortKeySize_ = static_cast<uint16_t>(shortOffset);
}

std::vector<uint8_t> TABSIndexKeyLayout::shortKey(const uint8_t* record) const {
    // A null part writes just its flag over these zeros, so leftover bytes in a null field never
    // reach the key.
    std::vector<uint8_t> key(shortKeySize_, 0);
    for (const auto& part : parts_) {
        uint8_t* at = key.data() + part.shortOffset;
        if (layout_.isNull(record, part.fieldNo)) {
            at[0] = 1;
            continue;
        }
        std::memcpy(at + 1, record + layout_.field(part.fieldNo).offset, part.prefixSize());
        // A prefix cut inside a text keeps no bytes of a wide character's half.
        if (isWideTextType(part.type) && part.prefixSize() % 2)
            at[part.prefixSize()] = 0;
    }
    return key;
}

namespace {

template <typename T> int compareAs(const uint8_t* a, const uint8_t* b) {
    T x{}, y{};
    std::memcpy(&x, a, std::min<size_t>(sizeof(T), kExtendedSize));
    std::memcpy(&y, b, std::min<size_t>(sizeof(T), kExtendedSize));
    return x < y ? -1 : y < x ? 1 : 0;
}

int compareWide(const uint8_t* a, const uint8_t* b, uint32_t size) {
    // A shared zero unit ends both texts, so bytes after it have no effect. With an odd size the
    // last byte is left out: size 7 compares three units.
    for (uint32_t i = 0; i + 1 < size; i += 2) {
        uint16_t x = readLE<uint16_t>(a + i), y = readLE<uint16_t>(b + i);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            break;
    }
    return 0;
}

} // namespace

int TABSIndexKeyLayout::compareValues(const TABSKeyPart& part, const uint8_t* a, const uint8_t* b,
                                      uint32_t size) {
    using B = TABSBaseFieldType;
    switch (part.type) {
    case B::bftChar:
    case B::bftVarchar:
    case B::bftGuid: {
        int r = compareAnsiText(ansiText(a, size), ansiText(b, size), part.caseInsensitive);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case B::bftWideChar:
    case B::bftWideVarchar:
        return compareWide(a, b, size);
    case B::bftSignedInt8:
        return compareAs<int8_t>(a, b);
    case B::bftSignedInt16:
        return compareAs<int16_t>(a, b);
    case B::bftSignedInt32:
    case B::bftDate:
    case B::bftTime:
        return compareAs<int32_t>(a, b);
    case B::bftSignedInt64:
        return compareAs<int64_t>(a, b);
    case B::bftUnsignedInt8:
        return compareAs<uint8_t>(a, b);
    case B::bftUnsignedInt16:
        return compareAs<uint16_t>(a, b);
    case B::bftUnsignedInt32:
        return compareAs<uint32_t>(a, b);
    case B::bftLogical: {
        bool x = a[0] | a[1], y = b[0] | b[1];
        return x == y ? 0 : x ? 1 : -1;
    }
    case B::bftSingle:
        return compareAs<float>(a, b);
    case B::bftDouble:
    case B::bftDateTime:
    case B::bftCurrency:
        return compareAs<double>(a, b);
    case B::bftExtended:
        return compareAs<long double>(a, b);
    default: {
        int r = std::memcmp(a, b, size);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    }
}

bool TABSIndexKeyLayout::prefixIsComplete(const TABSKeyPart& part, const uint8_t* prefix) {
    // A terminator inside the prefix proves that nothing was cut off. Text that exactly fills the
    // prefix gives false, as do non-text types, and the comparison then goes to the full values.
    uint32_t size = part.prefixSize();
    if (isAnsiTextType(part.type))
        return strnlen(reinterpret_cast<const char*>(prefix), size) < size;
    if (isWideTextType(part.type))
        for (uint32_t i = 0; i + 1 < size; i += 2)
            if (prefix[i] == 0 && prefix[i + 1] == 0)
                return true;
    return false;
}

} // namespace korvane::engine
