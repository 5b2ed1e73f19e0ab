#include "engine/api/Guid.h"

#include <algorithm>
#include <array>
#include <limits>
#include <random>

namespace korvane::engine {
namespace {

constexpr size_t kGuidBytes = 16;
// The high nibble of this byte is the version: 4, drawn at random.
constexpr size_t kVersionByte = 6;
constexpr unsigned char kVersionKept = 0x0F;
constexpr unsigned char kRandomVersion = 0x40;
// The two high bits of this byte are the variant: binary 10, the usual one.
constexpr size_t kVariantByte = 8;
constexpr unsigned char kVariantKept = 0x3F;
constexpr unsigned char kUsualVariant = 0x80;
// The text's dashes come before these bytes: groups of 4, 2, 2, 2 and 6 bytes.
constexpr std::array<size_t, 4> kGroupStarts{4, 6, 8, 10};
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr unsigned kNibbleBits = 4;
constexpr unsigned char kLowNibble = 0x0F;

} // namespace

std::string newGuidText() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> byte(0, std::numeric_limits<unsigned char>::max());
    std::array<unsigned char, kGuidBytes> bytes{};
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(byte(device));
    bytes[kVersionByte] =
        static_cast<unsigned char>((bytes[kVersionByte] & kVersionKept) | kRandomVersion);
    bytes[kVariantByte] =
        static_cast<unsigned char>((bytes[kVariantByte] & kVariantKept) | kUsualVariant);
    std::string text = "{";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (std::find(kGroupStarts.begin(), kGroupStarts.end(), i) != kGroupStarts.end())
            text += '-';
        text += kHexDigits[bytes[i] >> kNibbleBits];
        text += kHexDigits[bytes[i] & kLowNibble];
    }
    text += '}';
    return text;
}

} // namespace korvane::engine
