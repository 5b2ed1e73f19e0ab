#include "engine/crypto/PageCipher.h"

#include "engine/crypto/KeyDerivation.h"

#include <algorithm>
#include <cryptopp/misc.h>
#include <cstring>
#include <stdexcept>

namespace korvane::engine {

namespace {

constexpr size_t kMaxBlockSize = 16;
// Bytes deciphered per cipher call: a whole number of blocks of either size.
constexpr size_t kChainRun = 1024;

// out = a XOR b over one block (8 or 16 bytes), in words: a library call per block cost
// more than the XOR itself.
void xorBlock(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t blockSize) {
    for (size_t i = 0; i < blockSize; i += sizeof(uint64_t)) {
        uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        x ^= y;
        std::memcpy(out + i, &x, sizeof x);
    }
}

// The chain values of a run of cipher blocks, each the one before XORed with the cipher
// block before: kept in registers, since every block waits on the one before it. `chain`
// holds the run's first chain value and is left holding the next run's.
template <size_t Words>
void chainRun(const uint8_t* cipherText, size_t run, uint8_t* chains, uint8_t* chain) {
    constexpr size_t kBlock = Words * sizeof(uint64_t);
    uint64_t running[Words];
    std::memcpy(running, chain, kBlock);
    for (size_t pos = 0; pos < run; pos += kBlock) {
        std::memcpy(chains + pos, running, kBlock);
        for (size_t w = 0; w < Words; ++w) {
            uint64_t word;
            std::memcpy(&word, cipherText + pos + w * sizeof word, sizeof word);
            running[w] ^= word;
        }
    }
    std::memcpy(chain, running, kBlock);
}

void loadInitialChain(uint8_t* chain, size_t blockSize) {
    if (blockSize == kInitialChain8.size())
        std::copy(kInitialChain8.begin(), kInitialChain8.end(), chain);
    else
        std::copy(kInitialChain16.begin(), kInitialChain16.end(), chain);
}

} // namespace

PageCipher::PageCipher(TABSCryptoAlgorithm algorithm, std::string_view ansiPassword)
    : algorithm_(algorithm) {
    try {
        const CryptoPP::SecByteBlock key = derivePageKey(algorithm, ansiPassword);
        primitives_ = makeBlockPrimitives(algorithm, key.data(), key.size());
        blockSize_ = cipherBlockSize(algorithm);
    } catch (const std::invalid_argument&) {
        // An algorithm outside the enum leaves the cipher unset; other errors (memory) pass.
        primitives_ = {};
    } catch (const CryptoPP::InvalidArgument&) {
        // So does a key length the primitive refuses.
        primitives_ = {};
    }
}

PageCipher::~PageCipher() = default;

bool PageCipher::encipher(uint8_t* data, size_t size) const {
    return encipherMany(&data, 1, size);
}

bool PageCipher::encipherMany(uint8_t* const* buffers, size_t count, size_t size) const {
    if (!primitives_.encryption)
        return false;
    constexpr size_t kLanes = 8;
    const size_t b = blockSize_;
    uint8_t chains[kLanes][kMaxBlockSize];
    uint8_t blocks[kLanes * kMaxBlockSize];
    for (size_t first = 0; first < count; first += kLanes) {
        uint8_t* const* lane = buffers + first;
        const size_t lanes = std::min(kLanes, count - first);
        for (size_t k = 0; k < lanes; ++k)
            loadInitialChain(chains[k], b);
        size_t pos = 0;
        for (; size - pos >= b; pos += b) {
            for (size_t k = 0; k < lanes; ++k)
                xorBlock(blocks + k * b, lane[k] + pos, chains[k], b);
            primitives_.encryption->AdvancedProcessBlocks(
                blocks, nullptr, blocks, lanes * b,
                CryptoPP::BlockTransformation::BT_AllowParallel);
            for (size_t k = 0; k < lanes; ++k) {
                std::memcpy(lane[k] + pos, blocks + k * b, b);
                xorBlock(chains[k], chains[k], blocks + k * b, b);
            }
        }
        for (size_t k = 0; k < lanes; ++k)
            xorTail(lane[k] + pos, size - pos, chains[k]);
    }
    return true;
}

// A block's chain value is the start value XORed with every cipher block before it, so it is
// known before anything is deciphered: a run of blocks goes through the cipher in one call,
// which pipelines them, each XORed with its chain on the way out. The runs are short enough
// for their chains to stay on the stack (a page read makes no allocation here).
bool PageCipher::decipher(uint8_t* data, size_t size) const {
    if (!primitives_.decryption)
        return false;
    const size_t b = blockSize_;
    const size_t whole = size - size % b;
    uint8_t chains[kChainRun];
    uint8_t chain[kMaxBlockSize];
    loadInitialChain(chain, b);
    for (size_t start = 0; start < whole; start += kChainRun) {
        const size_t run = std::min(kChainRun, whole - start);
        const uint8_t* cipherText = data + start;
        if (b == 16)
            chainRun<2>(cipherText, run, chains, chain);
        else
            chainRun<1>(cipherText, run, chains, chain);
        primitives_.decryption->AdvancedProcessBlocks(
            data + start, chains, data + start, run,
            CryptoPP::BlockTransformation::BT_AllowParallel);
    }
    xorTail(data + whole, size - whole, chain);
    return true;
}

void PageCipher::xorTail(uint8_t* tail, size_t size, const uint8_t* chain) const {
    if (size == 0)
        return;
    uint8_t keystream[kMaxBlockSize];
    primitives_.encryption->ProcessBlock(chain, keystream);
    CryptoPP::xorbuf(tail, keystream, size);
}

} // namespace korvane::engine
