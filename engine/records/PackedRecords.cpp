/*
 * Packs records one after another into large blocks and notes where each begins and how long it
 * is. append asks room for the worst case, writes the packed form, then advances blockUsed_ by
 * what was really written, so the next record follows directly.
 */
#include "engine/records/PackedRecords.h"

#include "platform/os/OutOfDumps.h"

#include <algorithm>

namespace korvane::engine {

namespace {

constexpr size_t kBlockSize = size_t{64} * 1024;

} // namespace

PackedRecords::PackedRecords(const TABSRecordLayout& layout)
    : layout_(layout), most_(layout.recordSize() + 2 * static_cast<size_t>(layout.fieldCount())) {
    for (int f = 0; f < layout.fieldCount(); ++f)
        shapes_.push_back({isAnsiTextType(layout.field(f).baseType), layout.field(f).offset,
                           layout.field(f).recordSize});
}

// Each block is wiped as it goes back to the pool.
PackedRecords::~PackedRecords() {
    for (const Block& block : blocks_)
        releaseOutOfDumps(block.data, block.size);
}

uint8_t* PackedRecords::room(size_t size) {
    // A record never spans two blocks; the unused tail of the old block is given up.
    if (blocks_.empty() || blockSize_ - blockUsed_ < size) {
        blockSize_ = std::max(kBlockSize, size);
        // Reserving first means push_back cannot fail after the allocation, which would leave a
        // block that the destructor does not know of.
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back({static_cast<uint8_t*>(allocateOutOfDumps(blockSize_)), blockSize_});
        blockUsed_ = 0;
    }
    return blocks_.back().data + blockUsed_;
}

void PackedRecords::append(const uint8_t* record) {
    uint8_t* const start = room(most_);
    uint8_t* to = start;
    std::memcpy(to, record, layout_.nullBitmapSize());
    to += layout_.nullBitmapSize();
    for (size_t i = 0; i < shapes_.size(); ++i) {
        // A null field leaves no bytes at all; readers find this out from the bitmap copied above.
        if (record[i / 8] & (1u << (i % 8)))
            continue;
        const Shape& field = shapes_[i];
        const uint8_t* at = record + field.offset;
        size_t size = field.size;
        if (field.text) {
            // No record exceeds kMaxRecordSize, so a field's length fits in two bytes.
            const auto length =
                static_cast<uint16_t>(strnlen(reinterpret_cast<const char*>(at), size));
            // The text "abc" takes five bytes here, two of length and three of text, however wide
            // its field is.
            std::memcpy(to, &length, sizeof length);
            to += sizeof length;
            size = length;
        }
        std::memcpy(to, at, size);
        to += size;
    }
    const auto size = static_cast<size_t>(to - start);
    blockUsed_ += size;
    records_.push_back({start, size});
}

void PackedRecords::prefetch(const Packed& packed) {
    constexpr size_t kCacheLine = 64;
    // One request per 64 bytes: a 130-byte record asks at offsets 0, 64 and 128.
    for (size_t offset = 0; offset < packed.size; offset += kCacheLine)
        __builtin_prefetch(packed.start + offset);
}

} // namespace korvane::engine
