#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::legacy {

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR. The password
// header stores it zero-extended to 32 bits; pages may carry it as their check value.
uint16_t crc16Arc(const void* data, size_t size);

} // namespace korvane::legacy
