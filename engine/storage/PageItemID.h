#pragma once

#include "platform/os/LittleEndian.h"

#include <compare>
#include <cstdint>

namespace korvane::engine {

// A record's address: its record page and slot. Stored in 6 bytes: page number (int32),
// then item number (uint16). Ordered by page number, then item number.
struct TABSPageItemID {
    int32_t pageNo = -1;
    uint16_t itemNo = 0;

    static constexpr uint32_t kStoredSize = 6;

    auto operator<=>(const TABSPageItemID&) const = default;

    void store(uint8_t* at) const {
        writeLE<int32_t>(at, pageNo);
        writeLE<uint16_t>(at + 4, itemNo);
    }
    static TABSPageItemID load(const uint8_t* at) {
        return {readLE<int32_t>(at), readLE<uint16_t>(at + 4)};
    }
};

} // namespace korvane::engine
