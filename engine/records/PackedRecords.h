#pragma once

#include "engine/records/RecordLayout.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvane::engine {

// Records of one layout kept packed in one buffer, in the order they were added: the null
// bitmap, then each non-null field, text only up to its end (u16 length first), any other
// field whole. A scan that hands its rows out in another order than it reads the pages keeps
// them here and makes each row as it hands it out, so that the rows neighbouring in that
// order are made one after the other and lie side by side in memory.
class PackedRecords {
public:
    explicit PackedRecords(const TABSRecordLayout& layout) : layout_(layout) {}

    void reserve(size_t records) { starts_.reserve(records); }
    void append(const uint8_t* record);
    size_t size() const { return starts_.size(); }

    // Calls visit(fieldNo, bytes, size) for each non-null field of record i, in field order:
    // a text without its terminator, any other field its whole record bytes.
    template <typename Visit> void visitFields(size_t i, Visit&& visit) const {
        const uint8_t* bitmap = bytes_.data() + starts_[i];
        const uint8_t* from = bitmap + layout_.nullBitmapSize();
        for (int f = 0; f < layout_.fieldCount(); ++f) {
            if (bitmap[f / 8] & (1u << (f % 8)))
                continue;
            const TABSFieldDef& field = layout_.field(f);
            uint32_t size = field.recordSize;
            if (isAnsiTextType(field.baseType)) {
                uint16_t length;
                std::memcpy(&length, from, sizeof length);
                from += sizeof length;
                size = length;
            }
            visit(f, from, size);
            from += size;
        }
    }

    // Asks for record i to be brought into the processor's cache: rows handed out in another
    // order than they were added would otherwise wait on memory one by one.
    void prefetch(size_t i) const;

private:
    const TABSRecordLayout& layout_;
    // Grown in steps and used up to used_, so that an append copies without growing it.
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
    std::vector<size_t> starts_;
};

} // namespace korvane::engine
