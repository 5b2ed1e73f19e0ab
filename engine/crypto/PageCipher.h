#pragma once

#include "engine/crypto/BlockCipher.h"
#include "engine/crypto/CryptoAlgorithm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane::engine {

// Initial chaining value of every enciphered buffer, per block size. Every page of every
// database file starts its chain from these bytes, so they are part of the file format and
// can never change. They are the ASCII texts "KvChain8" and "KorvanePageChain".
constexpr std::array<uint8_t, 8> kInitialChain8 = {'K', 'v', 'C', 'h', 'a', 'i', 'n', '8'};
constexpr std::array<uint8_t, 16> kInitialChain16 = {'K', 'o', 'r', 'v', 'a', 'n', 'e', 'P',
                                                     'a', 'g', 'e', 'C', 'h', 'a', 'i', 'n'};

// Enciphers and deciphers page data in place under a password. The chaining mode is the
// file format's own, not a standard one. With block cipher E, block size B and chaining
// value F starting at the initial chain:
//   each full block P:  C = E(P xor F), then F = C xor F          (deciphering: P = D(C) xor F)
//   r = n mod B tail bytes: xor them with the first r bytes of E(F) — E also when deciphering.
// No padding: output length = input length. Every buffer starts afresh from the initial
// chain, so equal plain pages give equal enciphered pages.
//
// The key is derived once here (see derivePageKey); the Crypto++ key schedules it holds are
// wiped when the object is destroyed. A cipher that cannot be set up (an algorithm outside
// the enum, a key its primitive refuses) does not throw: encipher and decipher answer false.
// Once set up, the block primitives do not fail. One object must not be used by two threads
// at once (the Crypto++ primitives keep scratch space).
class PageCipher {
public:
    PageCipher(TABSCryptoAlgorithm algorithm, std::string_view ansiPassword);
    ~PageCipher();
    PageCipher(const PageCipher&) = delete;
    PageCipher& operator=(const PageCipher&) = delete;

    bool encipher(uint8_t* data, size_t size) const;
    // Enciphers count buffers of one size, each as encipher would: their blocks go through
    // the cipher side by side, since each buffer's chain waits on its previous block.
    bool encipherMany(uint8_t* const* buffers, size_t count, size_t size) const;
    bool decipher(uint8_t* data, size_t size) const;
    TABSCryptoAlgorithm algorithm() const { return algorithm_; }

private:
    void xorTail(uint8_t* tail, size_t size, const uint8_t* chain) const;

    TABSCryptoAlgorithm algorithm_;
    size_t blockSize_ = 0;
    BlockPrimitives primitives_; // empty when set-up failed
};

} // namespace korvane::engine
