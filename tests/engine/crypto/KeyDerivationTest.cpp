/*
 * Checks that a page key is the leading part of a RIPEMD digest of the password, and that the
 * cipher decides both the digest width and the cut. The expected bytes come from hex constants, so
 * the test does not repeat the derivation it checks.
 */
#include "engine/crypto/KeyDerivation.h"

#include "Hex.h"

#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using A = TABSCryptoAlgorithm;

constexpr const char* kRipemd128Empty = "cdf26213a150dc3ecb610f18f6b38b46";
constexpr const char* kRipemd128Abc = "c14a12199c66e4ba84636b0f69144c77";
constexpr const char* kRipemd256Empty =
    "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d";
constexpr const char* kRipemd256Abc =
    "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65";

struct Case {
    A algorithm;
    const char* password;
    const char* digest; // published RIPEMD digest of the password
    // In bytes; must not exceed the digest's own size, 16 or 32, because the test copies that many
    // from its start.
    size_t keyLength;
};

// Each cipher's key is the right digest, cut to the right length.
const Case kCases[] = {
    {A::craRijndael_128, "", kRipemd128Empty, 16}, {A::craRijndael_128, "abc", kRipemd128Abc, 16},
    {A::craRijndael_256, "", kRipemd256Empty, 32}, {A::craRijndael_256, "abc", kRipemd256Abc, 32},
    {A::craDES_Single, "abc", kRipemd128Abc, 8},   {A::craDES_Triple, "abc", kRipemd128Abc, 16},
    {A::craBlowfish, "abc", kRipemd256Abc, 32},    {A::craTwofish_128, "abc", kRipemd128Abc, 16},
    {A::craTwofish_256, "abc", kRipemd256Abc, 32}, {A::craSquare, "abc", kRipemd128Abc, 16},
};

TEST(DerivePageKey, IsThePrefixOfThePublishedDigest) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(cryptoAlgorithmName(c.algorithm)) + " '" + c.password + "'");
        const auto digest = test::fromHex(c.digest);
        const CryptoPP::SecByteBlock key = derivePageKey(c.algorithm, c.password);
        // Vectors of different lengths are unequal, so this checks the key's size too: for
        // craDES_Single exactly the first 8 of the 16 digest bytes.
        EXPECT_EQ(std::vector<uint8_t>(key.begin(), key.end()),
                  std::vector<uint8_t>(digest.begin(), digest.begin() + c.keyLength));
    }
}

} // namespace
} // namespace korvane::engine
