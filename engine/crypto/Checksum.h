#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::engine {

// Checksum of page data and of the control block: the reflected CRC-32 of polynomial
// 0xEDB88320 with the register starting at 0 and no final inversion — not the common CRC-32,
// which starts at 0xFFFFFFFF and inverts at the end. 0 for an empty buffer.
uint32_t pageChecksum(const void* data, size_t size);

} // namespace korvane::engine
