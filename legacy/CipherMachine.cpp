/*
 * Enciphers and deciphers buffers in place. The constructor digests the key string once, sets both
 * key schedules from it and derives the initial feedback; Encrypt and Decrypt work on a copy of
 * that feedback and pass the last size % 16 bytes to a shared tail step.
 */
#include "legacy/CipherMachine.h"

#include <cryptopp/ripemd.h>
#include <cstring>

namespace korvane::legacy {

using Block = CryptoPP::FixedSizeSecBlock<uint8_t, TCipherMachine::BlockSize>;

namespace {

void xorInto(uint8_t* target, const uint8_t* source, size_t size) {
    for (size_t i = 0; i < size; ++i)
        target[i] ^= source[i];
}

} // namespace

TCipherMachine::TCipherMachine(std::string_view keyString)
    : TCipherMachine(reinterpret_cast<const uint8_t*>(keyString.data()), keyString.size()) {}

TCipherMachine::TCipherMachine(const uint8_t* keyString, size_t size) {
    CryptoPP::SecByteBlock key(CryptoPP::RIPEMD256::DIGESTSIZE);
    CryptoPP::RIPEMD256().CalculateDigest(key.data(), keyString, size);
    encryption_.SetKey(key.data(), key.size());
    decryption_.SetKey(key.data(), key.size());
    // Needs the encryption key set above, as the seed is enciphered under it.
    encryption_.ProcessBlock(kInitialFeedbackSeed, initialFeedback_.data());
}

// XOR undoes itself, so both directions use this step. The size must stay below BlockSize, since
// one block of stream is made.
void TCipherMachine::encryptTail(const Block& feedback, uint8_t* data, size_t size) const {
    if (size == 0)
        return;
    Block stream;
    encryption_.ProcessBlock(feedback.data(), stream.data());
    xorInto(data, stream.data(), size);
}

void TCipherMachine::Encrypt(uint8_t* data, size_t size) const {
    Block feedback = initialFeedback_;
    // For 37 bytes, whole is 32 and the tail 5; under 16 bytes the loop is skipped.
    size_t whole = size - size % BlockSize;
    for (size_t at = 0; at < whole; at += BlockSize) {
        uint8_t* block = data + at;
        xorInto(block, feedback.data(), BlockSize);
        encryption_.ProcessBlock(block);
        xorInto(feedback.data(), block, BlockSize);
    }
    encryptTail(feedback, data + whole, size - whole);
}

void TCipherMachine::Decrypt(uint8_t* data, size_t size) const {
    Block feedback = initialFeedback_;
    Block cipherText;
    size_t whole = size - size % BlockSize;
    for (size_t at = 0; at < whole; at += BlockSize) {
        uint8_t* block = data + at;
        // Decryption overwrites the block, but the next feedback needs its ciphertext.
        std::memcpy(cipherText.data(), block, BlockSize);
        decryption_.ProcessBlock(block);
        xorInto(block, feedback.data(), BlockSize);
        xorInto(feedback.data(), cipherText.data(), BlockSize);
    }
    encryptTail(feedback, data + whole, size - whole);
}

} // namespace korvane::legacy
