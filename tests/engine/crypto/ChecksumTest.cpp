#include "engine/crypto/Checksum.h"

#include <gtest/gtest.h>
#include <string>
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
                                  std::string("\xff\x00\x80\x7f page data", 15),
                                  std::string(4056, '\x5a')};
    for (const std::string& s : inputs) {
        SCOPED_TRACE(s.size());
        EXPECT_EQ(pageChecksum(s.data(), s.size()), bitwiseChecksum(s));
    }
    const std::string digits = "123456789";
    EXPECT_NE(pageChecksum(digits.data(), digits.size()),
              crc32(0, reinterpret_cast<const Bytef*>(digits.data()), 9));
}

} // namespace
} // namespace korvane::engine
