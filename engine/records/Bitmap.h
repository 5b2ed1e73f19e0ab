#pragma once

#include <climits>
#include <cstdint>

namespace korvane::engine {

// Bytes of a bitmap holding one bit per item, the last byte part-filled.
constexpr uint64_t bitmapBytes(uint64_t bits) {
    return (bits + CHAR_BIT - 1) / CHAR_BIT;
}

} // namespace korvane::engine
