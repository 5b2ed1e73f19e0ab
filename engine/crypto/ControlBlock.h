#pragma once

#include "engine/crypto/PageCipher.h"

#include <array>
#include <cstdint>

namespace korvane::engine {

// The crypto header's password check: 256 random bytes, stored enciphered under the
// password together with the checksum of their plain form.
constexpr size_t kControlBlockSize = 256;

struct ControlBlock {
    std::array<uint8_t, kControlBlockSize> enciphered{};
    uint32_t plainChecksum = 0; // ControlBlockCRC
};

// A new control block for a new encrypted database: each plain byte drawn uniformly from
// 0..254 by the operating system's generator, its checksum taken, then enciphered. Throws
// korvane::Exception if the cipher fails.
ControlBlock makeControlBlock(const PageCipher& cipher);

// Whether the cipher's password is the one the stored control block was made with: the
// deciphered block's checksum equals the stored one. False also when the cipher fails.
bool passwordMatches(const PageCipher& cipher, const uint8_t* storedBlock, uint32_t storedCrc);

} // namespace korvane::engine
