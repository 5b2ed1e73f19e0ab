/*
 * Tests the legacy cipher from the bottom up. It first compares AES, RIPEMD-256 and the CRC with
 * known results, then rebuilds the chaining by hand from AES and compares it with TCipherMachine.
 * Later tests rely on the machine itself, for round trips and for the password header, whose
 * stored key is recovered with the right password and enciphered again as a cross-check.
 */
#include "legacy/CipherMachine.h"
#include "legacy/Crc16.h"
#include "legacy/LegacyError.h"
#include "legacy/PasswordHeader.h"

#include <cryptopp/aes.h>
#include <cryptopp/hex.h>
#include <cryptopp/ripemd.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane::legacy;

namespace {

std::vector<uint8_t> fromHex(const std::string& hex) {
    std::string out;
    // The true argument pumps the whole string through at once, so out is filled when the
    // constructor returns. The source owns the decoder and the decoder owns the sink, so nothing
    // is deleted here.
    CryptoPP::StringSource source(hex, true,
                                  new CryptoPP::HexDecoder(new CryptoPP::StringSink(out)));
    return {out.begin(), out.end()};
}

// The values wrap at 256: index 36 gives 255 and index 37 gives 6. The sequence repeats only after
// 256 bytes, so neighbouring blocks differ and a mix-up between them shows.
std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

} // namespace

// The primitives the format stands on, against their published vectors.
TEST(LegacyCipherTest, PrimitivesMatchPublishedVectors) {
    // 32 key bytes select AES-256, the same key size that the RIPEMD-256 digest supplies further
    // down.
    auto key = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    auto block = fromHex("00112233445566778899aabbccddeeff");
    CryptoPP::AES::Encryption aes(key.data(), key.size());
    aes.ProcessBlock(block.data());
    EXPECT_EQ(block, fromHex("8ea2b7ca516745bfeafc49904b496089"));

    struct {
        std::string message, digest;
    } digests[] = {
        {"", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
        {"abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    };
    for (const auto& d : digests) {
        std::vector<uint8_t> digest(32);
        CryptoPP::RIPEMD256().CalculateDigest(
            digest.data(), reinterpret_cast<const uint8_t*>(d.message.data()), d.message.size());
        EXPECT_EQ(digest, fromHex(d.digest)) << d.message;
    }

    EXPECT_EQ(crc16Arc("123456789", 9), 0xBB3D);
    EXPECT_EQ(crc16Arc("", 0), 0);
}

// The chaining rule and the key derivation, block by block, from the AES primitive.
TEST(LegacyCipherTest, EncryptsWithTheFeedbackChainAndPartialBlockRule) {
    const std::string keyString = "master";
    std::vector<uint8_t> key(32);
    CryptoPP::RIPEMD256().CalculateDigest(
        key.data(), reinterpret_cast<const uint8_t*>(keyString.data()), keyString.size());
    CryptoPP::AES::Encryption aes(key.data(), key.size());

    auto plain = pattern(100); // six whole blocks and four bytes
    std::vector<uint8_t> expected(plain.size());
    uint8_t feedback[16];
    // The chain starts from the enciphered seed, so the first feedback already depends on the key.
    aes.ProcessBlock(kInitialFeedbackSeed, feedback);
    // Runs for offsets 0 to 80. At 96 a whole block would end at 112, past the 100 bytes, so the
    // last four are left for the tail rule.
    for (size_t at = 0; at + 16 <= plain.size(); at += 16) {
        uint8_t block[16];
        for (int i = 0; i < 16; ++i)
            block[i] = plain[at + i] ^ feedback[i];
        aes.ProcessBlock(block);
        for (int i = 0; i < 16; ++i) {
            expected[at + i] = block[i];
            // The cipher block is mixed into the old feedback and does not replace it as in plain
            // CBC, so the feedback gathers up the blocks before it.
            feedback[i] ^= block[i];
        }
    }
    uint8_t stream[16];
    // The tail is not padded. The feedback is enciphered once more and its first four bytes are
    // XORed over the rest, which keeps the length at 100.
    aes.ProcessBlock(feedback, stream);
    for (size_t i = 96; i < 100; ++i)
        expected[i] = plain[i] ^ stream[i - 96];

    auto data = plain;
    TCipherMachine(keyString).Encrypt(data.data(), data.size());
    EXPECT_EQ(data, expected);
}

TEST(LegacyCipherTest, RoundTripsPageDirectoryAndQuestionSizes) {
    // The length is given because the key contains a zero byte; without it the string would end
    // after two bytes.
    TCipherMachine cipher(std::string("\x01\x02\0\x7f", 4));
    // 4064 and 3584 are whole numbers of blocks, 254 and 224. 100 leaves a partial block, 15 has
    // nothing but a partial one, and 0 must be accepted without doing anything.
    for (size_t size : {size_t{4064}, size_t{3584}, size_t{100}, size_t{15}, size_t{0}}) {
        auto plain = pattern(size);
        auto data = plain;
        cipher.Encrypt(data.data(), data.size());
        if (size > 0) {
            EXPECT_NE(data, plain) << size;
        }
        auto again = plain;
        cipher.Encrypt(again.data(), again.size());
        EXPECT_EQ(again, data) << "every buffer starts from the same feedback, size " << size;
        cipher.Decrypt(data.data(), data.size());
        EXPECT_EQ(data, plain) << size;
    }
}

TEST(LegacyCipherTest, DifferentKeysGiveDifferentText) {
    auto a = pattern(64), b = pattern(64);
    // The keys differ only in the case of one letter, so the key string must not be folded before
    // hashing.
    TCipherMachine("one").Encrypt(a.data(), a.size());
    TCipherMachine("One").Encrypt(b.data(), b.size());
    EXPECT_NE(a, b);
}

TEST(LegacyPasswordHeaderTest, RightPasswordGivesThePageKeyOthersFail) {
    TPasswordHeader header = makePasswordHeader("Secret pass");
    EXPECT_TRUE(header.InUse());
    // The header holds the enciphered key in bytes 0 to 31. Bytes 64 to 67 lie between the two
    // ranges tested and are not expected to be zero.
    for (size_t i = 32; i < 64; ++i)
        EXPECT_EQ(header.bytes[i], 0) << "no control answer is ever stored";
    for (size_t i = 68; i < TPasswordHeader::Size; ++i)
        EXPECT_EQ(header.bytes[i], 0) << "no control question is ever stored";

    auto key = testPassword(header, "Secret pass");
    ASSERT_TRUE(key.has_value());
    // 32 key bytes and a closing zero byte, which belongs to the key string; only the first 32 are
    // enciphered again below.
    ASSERT_EQ(key->size(), 33u);
    EXPECT_EQ((*key)[32], 0);
    // The key string is the random key: re-enciphering it under the password gives Key.
    std::vector<uint8_t> stored(key->begin(), key->begin() + 32);
    TCipherMachine("Secret pass").Encrypt(stored.data(), stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), header.bytes.begin()));

    EXPECT_FALSE(testPassword(header, "secret pass").has_value());
    EXPECT_FALSE(testPassword(header, "").has_value());
    EXPECT_FALSE(testPassword(TPasswordHeader{}, "").has_value());

    TPasswordHeader other = makePasswordHeader("Secret pass");
    // The password is the same both times, so the difference comes from the random key.
    EXPECT_NE(other.bytes, header.bytes) << "each header draws its own key";
}

TEST(LegacyPasswordHeaderTest, RefusesPasswordsLongerThan32Bytes) {
    EXPECT_NO_THROW(makePasswordHeader(std::string(32, 'x')));
    try {
        makePasswordHeader(std::string(33, 'x'));
        // Reached only if 33 bytes are accepted, one more than the longest length allowed above.
        FAIL();
    } catch (const ELegacyError& e) {
        EXPECT_EQ(e.Message(), "Password length should be shorter then 32");
    }
}
