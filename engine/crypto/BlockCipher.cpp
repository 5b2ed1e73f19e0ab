/*
 * Turns an algorithm choice and raw key bytes into a pair of Crypto++ block ciphers, one for each
 * direction. These transform single blocks only; chaining and padding are up to the caller, who
 * gets the block length from cipherBlockSize.
 */
#include "engine/crypto/BlockCipher.h"

#include <algorithm>
#include <cryptopp/blowfish.h>
#include <cryptopp/des.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/secblock.h>
#include <cryptopp/square.h>
#include <cryptopp/twofish.h>
#include <stdexcept>

namespace korvane::engine {

namespace {

// Crypto++ has separate classes for the two directions, so both objects are set up from the same
// key.
template <class Cipher> BlockPrimitives keyed(const uint8_t* key, size_t keyLength) {
    BlockPrimitives primitives;
    primitives.encryption = std::make_unique<typename Cipher::Encryption>(key, keyLength);
    primitives.decryption = std::make_unique<typename Cipher::Decryption>(key, keyLength);
    return primitives;
}

// Triple DES keys: two DES keys (K1 K2) or three (K1 K2 K3).
constexpr size_t kDesKeySize = 8;
constexpr size_t kTwoKeySize = 2 * kDesKeySize;
constexpr size_t kThreeKeySize = 3 * kDesKeySize;

BlockPrimitives tripleDes(const uint8_t* key, size_t keyLength) {
    // Any length but 16 goes to the library unchanged, which accepts 24 bytes and throws for
    // others.
    if (keyLength != kTwoKeySize)
        return keyed<CryptoPP::DES_EDE3>(key, keyLength);
    // Two-key form: K3 = K1.
    CryptoPP::SecByteBlock expanded(kThreeKeySize);
    std::copy(key, key + kTwoKeySize, expanded.begin());
    // Bytes 0 to 7 are repeated at 16 to 23, giving K1 K2 K1.
    std::copy(key, key + kDesKeySize, expanded.begin() + kTwoKeySize);
    return keyed<CryptoPP::DES_EDE3>(expanded.data(), expanded.size());
}

} // namespace

size_t cipherBlockSize(TABSCryptoAlgorithm algorithm) {
    switch (algorithm) {
    case TABSCryptoAlgorithm::craDES_Single:
    case TABSCryptoAlgorithm::craDES_Triple:
    case TABSCryptoAlgorithm::craBlowfish:
        return 8;
    // A cipher with 8-byte blocks has to be listed above, or it will be treated as having 16.
    default:
        return 16;
    }
}

BlockPrimitives makeBlockPrimitives(TABSCryptoAlgorithm algorithm, const uint8_t* key,
                                    size_t keyLength) {
    using A = TABSCryptoAlgorithm;
    switch (algorithm) {
    // Both names lead to the same class; keyLength, not the name, selects the key size.
    case A::craRijndael_128:
    case A::craRijndael_256:
        return keyed<CryptoPP::Rijndael>(key, keyLength);
    case A::craDES_Single:
        return keyed<CryptoPP::DES>(key, keyLength);
    case A::craDES_Triple:
        return tripleDes(key, keyLength);
    case A::craBlowfish:
        return keyed<CryptoPP::Blowfish>(key, keyLength);
    case A::craTwofish_128:
    case A::craTwofish_256:
        return keyed<CryptoPP::Twofish>(key, keyLength);
    case A::craSquare:
        return keyed<CryptoPP::Square>(key, keyLength);
    }
    throw std::invalid_argument("unknown cipher");
}

} // namespace korvane::engine
