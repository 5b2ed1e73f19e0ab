#pragma once

#include "engine/records/RecordLayout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvane::engine {

// Records of one layout kept packed, in the order they were added: the null bitmap, then
// each non-null field, text only up to its end (u16 length first), any other field whole. A
// scan that hands its rows out in another order than it reads the pages keeps them here and
// makes each row as it hands it out, so that the rows neighbouring in that order are made one
// after the other and lie side by side in memory.
class PackedRecords {
public:
    // Where a record lies. A caller that visits the records in another order than they were
    // added takes these first, so that it reads them in its own order.
    struct Packed {
        const uint8_t* start;
        size_t size;
    };

    explicit PackedRecords(const TABSRecordLayout& layout);
    // The records are deciphered: wiped when let go.
    PackedRecords(const PackedRecords&) = delete;
    PackedRecords& operator=(const PackedRecords&) = delete;
    ~PackedRecords();

    void reserve(size_t records) { records_.reserve(records); }
    void append(const uint8_t* record);
    size_t size() const { return records_.size(); }
    const Packed& at(size_t i) const { return records_[i]; }

    // Calls visit(fieldNo, bytes, size) for each non-null field of the record before
    // fieldEnd, in field order: a text without its terminator, any other field its whole
    // record bytes.
    template <typename Visit>
    void visitFields(const Packed& packed, Visit&& visit, int fieldEnd = INT_MAX) const {
        const uint8_t* bitmap = packed.start;
        const uint8_t* from = bitmap + layout_.nullBitmapSize();
        const int end = std::min(fieldEnd, static_cast<int>(shapes_.size()));
        for (int f = 0; f < end; ++f) {
            if (bitmap[f / 8] & (1u << (f % 8)))
                continue;
            uint32_t size = shapes_[f].size;
            if (shapes_[f].text) {
                uint16_t length;
                std::memcpy(&length, from, sizeof length);
                from += sizeof length;
                size = length;
            }
            visit(f, from, size);
            from += size;
        }
    }
    bool isText(int fieldNo) const { return shapes_[fieldNo].text; }

    // Asks for a record to be brought into the processor's cache: rows handed out in another
    // order than they were added would otherwise wait on memory one by one.
    static void prefetch(const Packed& packed);

private:
    // Where the next size bytes go; the block is started if they do not fit.
    uint8_t* room(size_t size);

    const TABSRecordLayout& layout_;
    // Per field what a visit needs, kept at hand: it runs for every field of every row.
    struct Shape {
        bool text;
        uint32_t offset; // in the record
        uint32_t size;
    };
    std::vector<Shape> shapes_;
    // The longest a record can pack to: the whole record and two bytes a field.
    const size_t most_;
    // Blocks that are filled and never moved: growing copies nothing. They hold deciphered
    // records, so they come from the memory kept out of core dumps, whose pool hands the
    // blocks of one result to the next without the system zeroing them again.
    struct Block {
        uint8_t* data;
        size_t size;
    };
    std::vector<Block> blocks_;
    size_t blockSize_ = 0;
    size_t blockUsed_ = 0;
    std::vector<Packed> records_;
};

} // namespace korvane::engine
