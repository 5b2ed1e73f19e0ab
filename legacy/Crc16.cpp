/*
 * Computes the checksum with Boost's ready-made CRC type; empty input gives 0.
 */
#include "legacy/Crc16.h"

#include <boost/crc.hpp>

namespace korvane::legacy {

uint16_t crc16Arc(const void* data, size_t size) {
    boost::crc_16_type crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

} // namespace korvane::legacy
