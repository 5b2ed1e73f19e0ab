#include "engine/crypto/Checksum.h"

#include <zlib.h>

namespace korvane::engine {

// zlib's crc32 inverts the register on entry and on exit; entering with 0xFFFFFFFF starts it
// at 0, and inverting the result undoes the final inversion.
uint32_t pageChecksum(const void* data, size_t size) {
    if (size == 0)
        return 0; // zlib answers its initial value for an empty buffer, not the register
    return ~static_cast<uint32_t>(
        crc32_z(0xFFFFFFFFUL, static_cast<const Bytef*>(data), static_cast<z_size_t>(size)));
}

} // namespace korvane::engine
