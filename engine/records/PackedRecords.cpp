#include "engine/records/PackedRecords.h"

#include "engine/records/RecordPage.h"

#include <cstring>

namespace korvane::engine {

void PackedRecords::append(const uint8_t* record) {
    starts_.push_back(bytes_.size());
    bytes_.insert(bytes_.end(), record, record + layout_.nullBitmapSize());
    for (int i = 0; i < layout_.fieldCount(); ++i) {
        if (layout_.isNull(record, i))
            continue;
        const TABSFieldDef& field = layout_.field(i);
        const uint8_t* at = record + field.offset;
        if (isAnsiTextType(field.baseType)) {
            // No record exceeds kMaxRecordSize, so a field's length fits in two bytes.
            const auto length =
                static_cast<uint16_t>(strnlen(reinterpret_cast<const char*>(at), field.recordSize));
            const auto* lengthBytes = reinterpret_cast<const uint8_t*>(&length);
            bytes_.insert(bytes_.end(), lengthBytes, lengthBytes + sizeof length);
            bytes_.insert(bytes_.end(), at, at + length);
        } else {
            bytes_.insert(bytes_.end(), at, at + field.recordSize);
        }
    }
}

void PackedRecords::prefetch(size_t i) const {
    const uint8_t* start = bytes_.data() + starts_[i];
    const uint8_t* end = i + 1 < starts_.size() ? bytes_.data() + starts_[i + 1] : start + 1;
    constexpr size_t kCacheLine = 64;
    for (const uint8_t* line = start; line < end; line += kCacheLine)
        __builtin_prefetch(line);
}

void PackedRecords::unpack(size_t i, uint8_t* record) const {
    const uint8_t* from = bytes_.data() + starts_[i];
    std::memcpy(record, from, layout_.nullBitmapSize());
    from += layout_.nullBitmapSize();
    for (int f = 0; f < layout_.fieldCount(); ++f) {
        if (layout_.isNull(record, f))
            continue;
        const TABSFieldDef& field = layout_.field(f);
        if (isAnsiTextType(field.baseType)) {
            uint16_t length;
            std::memcpy(&length, from, sizeof length);
            from += sizeof length;
            std::memcpy(record + field.offset, from, length);
            if (length < field.recordSize)
                record[field.offset + length] = 0;
            from += length;
        } else {
            std::memcpy(record + field.offset, from, field.recordSize);
            from += field.recordSize;
        }
    }
}

} // namespace korvane::engine
