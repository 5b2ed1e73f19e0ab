/*
 * Checks the ciphers that makeBlockPrimitives returns, one raw block at a time and in both
 * directions. Table entries are decoded from hex and compared with published results; a separate
 * test covers the 16-byte Triple DES key by chaining single DES steps and comparing the outcome.
 */
#include "engine/crypto/BlockCipher.h"

#include "Hex.h"

#include <cryptopp/des.h>
#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using test::fromHex;
using A = TABSCryptoAlgorithm;

// One block per entry, in hex: plain and cipher must be equally long, since one buffer sized from
// plain takes both results. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct Vector {
    const char* name;
    A algorithm;
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published known answers: FIPS-197 appendix C, the classic DES worked example, NIST SP
// 800-67 (three keys), Eric Young's Blowfish set, the Twofish paper's tables and the Square
// reference vector.
const Vector kVectors[] = {
    {"AES128", A::craRijndael_128, "000102030405060708090a0b0c0d0e0f",
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"AES256", A::craRijndael_256,
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"DES", A::craDES_Single, "133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"TripleDES", A::craDES_Triple, "0123456789abcdef 23456789abcdef01 456789abcdef0123",
     "5468652071756663", "a826fd8ce53b855f"},
    {"BlowfishZero", A::craBlowfish, "0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {"BlowfishOnes", A::craBlowfish, "ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
    {"Twofish128", A::craTwofish_128, "00000000000000000000000000000000",
     "00000000000000000000000000000000", "9f589f5cf6122c32b6bfec2f2ae8c35a"},
    {"Twofish256", A::craTwofish_256,
     "0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff",
     "00000000000000000000000000000000", "37527be0052334b89f0cfccae87cfa20"},
    {"Square", A::craSquare, "000102030405060708090a0b0c0d0e0f", "000102030405060708090a0b0c0d0e0f",
     "7c3491d94994e70f0ec2e7a5ccb5a14f"},
};

// GoogleTest finds this by argument type; without it a failure would print the struct's raw bytes.
void PrintTo(const Vector& v, std::ostream* os) {
    *os << v.name;
}

class BlockCipherVectors : public testing::TestWithParam<Vector> {};

TEST_P(BlockCipherVectors, EnciphersAndDeciphersTheKnownAnswer) {
    const Vector& v = GetParam();
    const auto key = fromHex(v.key);
    const auto plain = fromHex(v.plain);
    const auto cipher = fromHex(v.cipher);
    const BlockPrimitives primitives = makeBlockPrimitives(v.algorithm, key.data(), key.size());
    // Fatal on purpose: ProcessBlock works on bare pointers and a whole block, so a larger block
    // than expected would run past the vectors.
    ASSERT_EQ(primitives.encryption->BlockSize(), cipherBlockSize(v.algorithm));

    std::vector<uint8_t> out(plain.size());
    primitives.encryption->ProcessBlock(plain.data(), out.data());
    EXPECT_EQ(out, cipher);
    // Starts from the published cipher text, not from `out`, so an enciphering error cannot be
    // cancelled by a matching deciphering one.
    primitives.decryption->ProcessBlock(cipher.data(), out.data());
    EXPECT_EQ(out, plain);
}

INSTANTIATE_TEST_SUITE_P(Published, BlockCipherVectors, testing::ValuesIn(kVectors),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A 16-byte Triple DES key K1 K2 is the two-key form: E(K1) D(K2) E(K1), built here from the
// single DES primitive, which the table above checks on its own.
TEST(TripleDesKey, SixteenBytesActAsTwoKeyForm) {
    const auto key = fromHex("0123456789abcdef fedcba9876543210");
    const auto plain = fromHex("5468652071756663");
    // K1 is the first 8 bytes, 0123456789abcdef, and K2 the next 8, fedcba9876543210.
    CryptoPP::DES::Encryption e1(key.data(), 8);
    CryptoPP::DES::Decryption d2(key.data() + 8, 8);
    uint8_t expected[8];
    e1.ProcessBlock(plain.data(), expected);
    // With one argument ProcessBlock works in place, so each step feeds the next through
    // `expected`.
    d2.ProcessBlock(expected);
    e1.ProcessBlock(expected);

    // The key length of 16 is what asks for the two-key form; the TripleDES entry in the table
    // passes 24 bytes.
    const BlockPrimitives tdes = makeBlockPrimitives(A::craDES_Triple, key.data(), key.size());
    uint8_t out[8];
    tdes.encryption->ProcessBlock(plain.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(expected, expected + 8));
    // Deciphers its own output in place, which has to bring back the plain block.
    tdes.decryption->ProcessBlock(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), plain);
}

} // namespace
} // namespace korvane::engine
