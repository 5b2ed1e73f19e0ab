#pragma once

#include "engine/crypto/CryptoAlgorithm.h"

#include <cryptopp/cryptlib.h>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvane::engine {

// Block size in bytes of the cipher (8 or 16).
size_t cipherBlockSize(TABSCryptoAlgorithm algorithm);

// The keyed block primitive of one cipher choice, both directions. The page cipher needs
// both: its tail is always produced by the enciphering direction.
struct BlockPrimitives {
    std::unique_ptr<CryptoPP::BlockCipher> encryption;
    std::unique_ptr<CryptoPP::BlockCipher> decryption;
};

// Keys the Crypto++ primitive of the algorithm. Any key length the primitive accepts is
// taken as is, except that Triple DES, a three-key EDE cipher, also takes a 16-byte key
// K1 K2 and expands it to the two-key form K1 K2 K1. Throws (Crypto++ exceptions) on a key
// length the primitive refuses or an algorithm value outside the enum.
BlockPrimitives makeBlockPrimitives(TABSCryptoAlgorithm algorithm, const uint8_t* key,
                                    size_t keyLength);

} // namespace korvane::engine
