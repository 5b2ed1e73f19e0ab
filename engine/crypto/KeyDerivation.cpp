/*
 * Hashes a password and keeps as many leading digest bytes as the cipher's rule asks for. Only the
 * password and the algorithm go in, so the same pair gives the same key whenever a file is
 * reopened.
 */
#include "engine/crypto/KeyDerivation.h"

#include <cryptopp/ripemd.h>
#include <stdexcept>

namespace korvane::engine {

namespace {

// keyLength must not exceed the digest, 16 or 32 bytes, because digestPrefix copies that many
// bytes out of it.
struct KeyRule {
    bool ripemd256;
    size_t keyLength;
};

KeyRule keyRule(TABSCryptoAlgorithm algorithm) {
    using A = TABSCryptoAlgorithm;
    switch (algorithm) {
    case A::craRijndael_128:
        return {false, 16};
    case A::craRijndael_256:
        return {true, 32};
    case A::craDES_Single:
        return {false, 8};
    case A::craDES_Triple:
        // These 16 bytes are K1 and K2; tripleDes lengthens them to 24.
        return {false, 16};
    case A::craBlowfish:
        return {true, 32};
    case A::craTwofish_128:
        return {false, 16};
    case A::craTwofish_256:
        return {true, 32};
    case A::craSquare:
        return {false, 16};
    }
    throw std::invalid_argument("unknown cipher");
}

template <class Digest>
CryptoPP::SecByteBlock digestPrefix(std::string_view password, size_t length) {
    Digest digest;
    CryptoPP::SecByteBlock full(Digest::DIGESTSIZE);
    digest.CalculateDigest(full.data(), reinterpret_cast<const CryptoPP::byte*>(password.data()),
                           password.size());
    // For single DES this keeps 8 of the 16 digest bytes. The full digest is wiped when its block
    // is freed.
    return CryptoPP::SecByteBlock(full.data(), length);
}

} // namespace

CryptoPP::SecByteBlock derivePageKey(TABSCryptoAlgorithm algorithm, std::string_view password) {
    const KeyRule rule = keyRule(algorithm);
    return rule.ripemd256 ? digestPrefix<CryptoPP::RIPEMD256>(password, rule.keyLength)
                          : digestPrefix<CryptoPP::RIPEMD128>(password, rule.keyLength);
}

} // namespace korvane::engine
