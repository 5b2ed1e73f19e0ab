#include "engine/records/PackedRecords.h"

#include <algorithm>

namespace korvane::engine {

namespace {

constexpr size_t kBlockSize = 64 * 1024;

} // namespace

PackedRecords::PackedRecords(const TABSRecordLayout& layout)
    : layout_(layout), most_(layout.recordSize() + 2 * static_cast<size_t>(layout.fieldCount())) {}

void PackedRecords::append(const uint8_t* record) {
    if (blocks_.empty() || blockSize_ - blockUsed_ < most_) {
        blockSize_ = std::max(kBlockSize, most_);
        blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(blockSize_));
        blockUsed_ = 0;
    }
    uint8_t* const start = blocks_.back().get() + blockUsed_;
    uint8_t* to = start;
    std::memcpy(to, record, layout_.nullBitmapSize());
    to += layout_.nullBitmapSize();
    for (int i = 0; i < layout_.fieldCount(); ++i) {
        if (layout_.isNull(record, i))
            continue;
        const TABSFieldDef& field = layout_.field(i);
        const uint8_t* at = record + field.offset;
        size_t size = field.recordSize;
        if (isAnsiTextType(field.baseType)) {
            // No record exceeds kMaxRecordSize, so a field's length fits in two bytes.
            const auto length =
                static_cast<uint16_t>(strnlen(reinterpret_cast<const char*>(at), size));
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
    for (size_t offset = 0; offset < packed.size; offset += kCacheLine)
        __builtin_prefetch(packed.start + offset);
}

} // namespace korvane::engine
