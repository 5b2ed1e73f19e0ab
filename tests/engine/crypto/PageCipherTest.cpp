#include "engine/crypto/PageCipher.h"

#include "Printers.h"

#include <cryptopp/aes.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/ripemd.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::engine {

namespace {

using A = TABSCryptoAlgorithm;
using Bytes = std::vector<uint8_t>;

const A kAll[] = {A::craRijndael_128, A::craRijndael_256, A::craDES_Single,  A::craDES_Triple,
                  A::craBlowfish,     A::craTwofish_128,  A::craTwofish_256, A::craSquare};

Bytes pattern(size_t size, uint8_t seed = 0) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + seed);
    return bytes;
}

Bytes enciphered(const PageCipher& cipher, Bytes data) {
    EXPECT_TRUE(cipher.encipher(data.data(), data.size()));
    return data;
}

class PageCipherPerAlgorithm : public testing::TestWithParam<A> {};

// 4056 is a page's data area: 253 blocks and an 8-byte tail with 16-byte blocks; 256 has no
// tail; 21 and 5 have a tail with both block sizes, 5 nothing else.
TEST_P(PageCipherPerAlgorithm, RoundTripsWithAndWithoutTail) {
    const PageCipher cipher(GetParam(), "Master Password");
    for (size_t size : {4056u, 256u, 21u, 5u}) {
        SCOPED_TRACE(size);
        const Bytes plain = pattern(size);
        Bytes data = enciphered(cipher, plain);
        ASSERT_EQ(data.size(), size);
        // The first bytes and the last ones (the tail, if any) change: a loop that skips the
        // first block or drops the tail would leave them plain.
        const size_t b = size % 8 ? size % 8 : 8;
        EXPECT_NE(Bytes(data.begin(), data.begin() + b), Bytes(plain.begin(), plain.begin() + b));
        EXPECT_NE(Bytes(data.end() - b, data.end()), Bytes(plain.end() - b, plain.end()));
        ASSERT_TRUE(cipher.decipher(data.data(), data.size()));
        EXPECT_EQ(data, plain);
    }
}

// Eleven pages: one full group of those enciphered side by side and a part of another.
TEST_P(PageCipherPerAlgorithm, PagesEncipheredTogetherComeOutAsEachAlone) {
    const PageCipher cipher(GetParam(), "Master Password");
    for (size_t size : {4056u, 21u}) {
        SCOPED_TRACE(size);
        std::vector<Bytes> pages;
        std::vector<uint8_t*> buffers;
        for (uint8_t seed = 0; seed < 11; ++seed)
            pages.push_back(pattern(size, seed));
        for (Bytes& page : pages)
            buffers.push_back(page.data());
        const std::vector<Bytes> plain = pages;
        ASSERT_TRUE(cipher.encipherMany(buffers.data(), buffers.size(), size));
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages[i], enciphered(cipher, plain[i])) << i;
    }
}

TEST_P(PageCipherPerAlgorithm, EqualPagesEncipherAlikeUnderOnePasswordOnly) {
    const Bytes plain = pattern(4056, 7);
    const Bytes first = enciphered(PageCipher(GetParam(), "secret"), plain);
    EXPECT_EQ(enciphered(PageCipher(GetParam(), "secret"), plain), first);
    EXPECT_NE(enciphered(PageCipher(GetParam(), "secreT"), plain), first);
}

INSTANTIATE_TEST_SUITE_P(AllCiphers, PageCipherPerAlgorithm, testing::ValuesIn(kAll),
                         [](const auto& testCase) {
                             return std::string(cryptoAlgorithmName(testCase.param));
                         });

// The chaining rule built by hand from the raw Crypto++ primitive, with the initial chain
// spelled out, so neither the mode nor its fixed start value can drift.
template <class Cipher, class Digest>
Bytes referenceEncipher(const std::string& password, const Bytes& initialChain, Bytes data) {
    uint8_t digest[Digest::DIGESTSIZE];
    Digest().CalculateDigest(digest, reinterpret_cast<const uint8_t*>(password.data()),
                             password.size());
    typename Cipher::Encryption e(digest, sizeof digest);
    const size_t b = Cipher::BLOCKSIZE;
    Bytes f = initialChain;
    size_t pos = 0;
    for (; pos + b <= data.size(); pos += b) {
        Bytes block(b);
        for (size_t i = 0; i < b; ++i)
            block[i] = data[pos + i] ^ f[i];
        e.ProcessBlock(block.data(), &data[pos]);
        for (size_t i = 0; i < b; ++i)
            f[i] ^= data[pos + i];
    }
    Bytes t(b);
    e.ProcessBlock(f.data(), t.data());
    for (size_t i = 0; pos + i < data.size(); ++i)
        data[pos + i] ^= t[i];
    return data;
}

TEST(PageCipherMode, MatchesTheChainingRuleOnTwoBlocksAndATail) {
    const std::string password = "pa55word";
    const Bytes aesChain = {'K', 'o', 'r', 'v', 'a', 'n', 'e', 'P',
                            'a', 'g', 'e', 'C', 'h', 'a', 'i', 'n'};
    const Bytes plain16 = pattern(2 * 16 + 8, 3);
    const Bytes expected16 =
        referenceEncipher<CryptoPP::AES, CryptoPP::RIPEMD128>(password, aesChain, plain16);
    const PageCipher aes(A::craRijndael_128, password);
    EXPECT_EQ(enciphered(aes, plain16), expected16);
    Bytes back = expected16;
    ASSERT_TRUE(aes.decipher(back.data(), back.size()));
    EXPECT_EQ(back, plain16);

    const Bytes blowfishChain = {'K', 'v', 'C', 'h', 'a', 'i', 'n', '8'};
    const Bytes plain8 = pattern(2 * 8 + 3, 9);
    const Bytes expected8 =
        referenceEncipher<CryptoPP::Blowfish, CryptoPP::RIPEMD256>(password, blowfishChain, plain8);
    const PageCipher blowfish(A::craBlowfish, password);
    EXPECT_EQ(enciphered(blowfish, plain8), expected8);
    back = expected8;
    ASSERT_TRUE(blowfish.decipher(back.data(), back.size()));
    EXPECT_EQ(back, plain8);
}

// A cipher that could not be set up answers false and leaves the buffer alone.
TEST(PageCipherMode, FailedSetUpReportsFalseWithoutThrowing) {
    const PageCipher broken(static_cast<A>(9), "secret");
    Bytes data = pattern(64);
    EXPECT_FALSE(broken.encipher(data.data(), data.size()));
    EXPECT_FALSE(broken.decipher(data.data(), data.size()));
    EXPECT_EQ(data, pattern(64));
}

} // namespace
} // namespace korvane::engine
