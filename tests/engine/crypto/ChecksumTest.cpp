#include "engine/crypto/Checksum.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace korvane::engine {
namespace {

// The checksum as described, one bit at a time: register from 0, reflected polynomial
// 0xEDB88320, no final inversion. Equal to the table rule, since each table entry is eight
// of these steps.
uint32_t bitwiseChecksum(const std::string& bytes) {
    uint32_t crc = 0;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

TEST(PageChecksum, FollowsTheRegisterRuleNotTheCommonCrc) {
    const std::string inputs[] = {"",
                                  std::string(1, '\0'),
                                  "a",
                                  "123456789",
                                  std::string("\xff\x00\x80\x7f page data", 14),
                                  std::string(4056, '\x5a')};
    for (const std::string& s : inputs) {
        SCOPED_TRACE(s.size());
        EXPECT_EQ(pageChecksum(s.data(), s.size()), bitwiseChecksum(s));
    }
    const std::string digits = "123456789";
    EXPECT_NE(pageChecksum(digits.data(), digits.size()),
              crc32(0, reinterpret_cast<const Bytef*>(digits.data()), 9));
}

// The same rule through zlib: its CRC-32 inverts the register on entry and exit.
uint32_t zlibChecksum(const uint8_t* data, size_t size) {
    return size == 0 ? 0 : ~static_cast<uint32_t>(crc32_z(0xFFFFFFFFUL, data, size));
}

TEST(PageChecksum, EqualsZlibsCrcAtEveryLengthAndAlignment) {
    // Lengths around the widths the processor's folding works in, whole pages and more; each
    // from every offset within a 16-byte line.
    std::vector<uint8_t> bytes(70000 + 16);
    uint32_t seed = 7;
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    const size_t lengths[] = {1,   3,   7,   8,   15,  16,  17,  31,   32,   33,   63,    64,   65,
                              127, 128, 129, 255, 256, 257, 512, 1023, 4056, 4096, 65536, 70000};
    for (size_t length : lengths)
        for (size_t offset = 0; offset < 16; ++offset) {
            SCOPED_TRACE(std::to_string(length) + " bytes from " + std::to_string(offset));
            ASSERT_EQ(pageChecksum(bytes.data() + offset, length),
                      zlibChecksum(bytes.data() + offset, length));
        }
}

} // namespace
} // namespace korvane::engine
