#pragma once

#include <cryptopp/aes.h>
#include <cryptopp/secblock.h>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane::legacy {

// The one cipher of the legacy format: AES-256 keyed by RIPEMD-256 of a key string, in a
// block-chaining mode of its own. Every call starts again from the initial feedback, so the
// same plaintext under the same key always gives the same ciphertext, and output length
// equals input length.
//
// Whole block P:  C = E(P xor F), then F := C xor F.
// Last r < 16 bytes: XOR with the first r bytes of E(F).
// F starts as E(kInitialFeedbackSeed).
class TCipherMachine {
public:
    explicit TCipherMachine(std::string_view keyString);
    TCipherMachine(const uint8_t* keyString, size_t size);

    void Encrypt(uint8_t* data, size_t size) const;
    void Decrypt(uint8_t* data, size_t size) const;

    static constexpr size_t BlockSize = 16;

private:
    void encryptTail(const CryptoPP::FixedSizeSecBlock<uint8_t, BlockSize>& feedback, uint8_t* data,
                     size_t size) const;

    CryptoPP::AES::Encryption encryption_;
    CryptoPP::AES::Decryption decryption_;
    CryptoPP::FixedSizeSecBlock<uint8_t, BlockSize> initialFeedback_;
};

// The fixed block whose encryption under the key is the initial feedback of every buffer.
inline constexpr uint8_t kInitialFeedbackSeed[TCipherMachine::BlockSize] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

} // namespace korvane::legacy
