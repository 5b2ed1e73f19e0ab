#pragma once

#include "engine/records/RecordLayout.h"
#include "engine/storage/IndexDef.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace korvane::engine {

// One column's part of an index key. With d the field's record size and m the column's
// maximum indexed size:
// - m < d (a long value): short part = null flag, the first m bytes, 2 zero bytes
//   (shortSize m + 3, addedSize 2); ties on the prefix are settled on full values;
// - otherwise: short part = null flag and the whole field (shortSize d + 1, addedSize 0).
// The full part is always the null flag and the whole field (fullSize d + 1).
// Null flag: 1 = null, 0 = value.
struct TABSKeyPart {
    uint32_t shortOffset = 0;
    uint32_t fullOffset = 0;
    int fieldNo = -1;
    uint32_t shortSize = 0;
    uint32_t fullSize = 0;
    uint32_t addedSize = 0;
    TABSBaseFieldType type = TABSBaseFieldType::bftUnknown;
    bool descending = false;
    bool caseInsensitive = false;

    uint32_t prefixSize() const { return shortSize - 1 - addedSize; }
    bool isLong() const { return addedSize > 0; }
};

// The key parts of one index over one record layout, and the key operations on them.
class TABSIndexKeyLayout {
public:
    // Refuses a column naming no field (20050) or a BLOB field (20295).
    TABSIndexKeyLayout(const TABSRecordLayout& layout, const TABSIndexDef& def);

    const TABSRecordLayout& layout() const { return layout_; }
    const std::vector<TABSKeyPart>& parts() const { return parts_; }
    uint16_t shortKeySize() const { return shortKeySize_; }

    std::vector<uint8_t> shortKey(const uint8_t* record) const;
    // Compares two values of a part, each `size` bytes (prefix or whole field), in the
    // part's ascending order.
    static int compareValues(const TABSKeyPart& part, const uint8_t* a, const uint8_t* b,
                             uint32_t size);
    // A text value of `size` bytes as the comparisons read it: up to its first zero byte.
    static std::string_view ansiText(const uint8_t* value, uint32_t size) {
        const char* c = reinterpret_cast<const char*>(value);
        return std::string_view(c, strnlen(c, size));
    }
    // Whether the prefix stored for a long part holds the whole value.
    static bool prefixIsComplete(const TABSKeyPart& part, const uint8_t* prefix);

private:
    const TABSRecordLayout& layout_;
    std::vector<TABSKeyPart> parts_;
    uint16_t shortKeySize_ = 0;
};

} // namespace korvane::engine
