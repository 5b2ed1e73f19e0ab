/*
 * Makes the random block and plain checksum that a password is later tested against, and runs that
 * test by deciphering and summing again.
 */
#include "engine/crypto/ControlBlock.h"

#include "engine/crypto/Checksum.h"
#include "platform/os/Exception.h"

#include <algorithm>
#include <cryptopp/osrng.h>
#include <cryptopp/secblock.h>

namespace korvane::engine {

namespace {
// Plain bytes are drawn from 0..kLargestPlainByte.
constexpr uint32_t kLargestPlainByte = 254;
} // namespace

ControlBlock makeControlBlock(const PageCipher& cipher) {
    CryptoPP::AutoSeededRandomPool random;
    ControlBlock block;
    for (uint8_t& b : block.enciphered)
        b = static_cast<uint8_t>(random.GenerateWord32(0, kLargestPlainByte));
    // Must come before encipher, which overwrites this same buffer: the stored checksum has to be
    // that of the plain bytes.
    block.plainChecksum = pageChecksum(block.enciphered.data(), block.enciphered.size());
    if (!cipher.encipher(block.enciphered.data(), block.enciphered.size()))
        throw Exception("Cannot encipher the database control block");
    return block;
}

bool passwordMatches(const PageCipher& cipher, const uint8_t* storedBlock, uint32_t storedCrc) {
    // Deciphering works in place, so it gets a copy, which SecByteBlock wipes on release.
    CryptoPP::SecByteBlock plain(storedBlock, kControlBlockSize);
    return cipher.decipher(plain.data(), plain.size()) &&
           pageChecksum(plain.data(), plain.size()) == storedCrc;
}

} // namespace korvane::engine
