#include "engine/records/PackedRecords.h"

#include <algorithm>

namespace korvane::engine {

void PackedRecords::append(const uint8_t* record) {
    // A packed record is never longer than the record and two bytes a field.
    const size_t most = layout_.recordSize() + 2 * static_cast<size_t>(layout_.fieldCount());
    if (bytes_.size() < used_ + most)
        bytes_.resize(std::max(2 * bytes_.size(), used_ + most));
    starts_.push_back(used_);
    uint8_t* to = bytes_.data() + used_;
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
    used_ = static_cast<size_t>(to - bytes_.data());
}

void PackedRecords::prefetch(size_t i) const {
    const uint8_t* start = bytes_.data() + starts_[i];
    const uint8_t* end = bytes_.data() + (i + 1 < starts_.size() ? starts_[i + 1] : used_);
    constexpr size_t kCacheLine = 64;
    for (const uint8_t* line = start; line < end; line += kCacheLine)
        __builtin_prefetch(line);
}

} // namespace korvane::engine
