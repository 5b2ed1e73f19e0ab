#include "engine/crypto/Checksum.h"

#include <isa-l/crc.h>

namespace korvane::engine {

// ISA-L's reflected CRC-32 (zlib's, by the processor's carry-less multiply) inverts the
// register on entry and on exit; entering with 0xFFFFFFFF starts it at 0, and inverting the
// result undoes the final inversion.
constexpr uint32_t kStartsAtZero = 0xFFFFFFFFu;

uint32_t pageChecksum(const void* data, size_t size) {
    if (size == 0)
        return 0;
    return ~crc32_gzip_refl(kStartsAtZero, static_cast<const unsigned char*>(data), size);
}

} // namespace korvane::engine
