/*
 * Checks how a control block proves a password: the block is deciphered with a candidate's cipher
 * and compared by checksum. One test tries near misses against a stored block, the other opens a
 * block to check its contents.
 */
#include "engine/crypto/ControlBlock.h"

#include "engine/crypto/Checksum.h"

#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using A = TABSCryptoAlgorithm;

TEST(ControlBlock, OnlyTheExactPasswordMatches) {
    const PageCipher creator(A::craRijndael_128, "Secret1");
    const ControlBlock block = makeControlBlock(creator);
    // Points into block, which must outlive it.
    const uint8_t* stored = block.enciphered.data();

    EXPECT_TRUE(
        passwordMatches(PageCipher(A::craRijndael_128, "Secret1"), stored, block.plainChecksum));
    for (const char* wrong : {"secret1", "SECRET1", "Secret", "Secret1 ", ""}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(
            passwordMatches(PageCipher(A::craRijndael_128, wrong), stored, block.plainChecksum));
    }
    // The right password under another algorithm must fail too.
    EXPECT_FALSE(
        passwordMatches(PageCipher(A::craTwofish_128, "Secret1"), stored, block.plainChecksum));
}

// The plain block holds bytes 0..254 only, its checksum is stored, and it is stored
// enciphered; two databases get different blocks.
TEST(ControlBlock, IsRandomCheckedAndEnciphered) {
    const PageCipher cipher(A::craBlowfish, "pw");
    const ControlBlock block = makeControlBlock(cipher);
    // A copy, because decipher works in place and the enciphered bytes are compared later.
    auto plain = block.enciphered;
    ASSERT_TRUE(cipher.decipher(plain.data(), plain.size()));
    EXPECT_EQ(pageChecksum(plain.data(), plain.size()), block.plainChecksum);
    EXPECT_NE(plain, block.enciphered);
    for (uint8_t b : plain)
        EXPECT_LE(b, 254);

    // One cipher makes both blocks, so a different password cannot explain the difference.
    EXPECT_NE(makeControlBlock(cipher).enciphered, block.enciphered);
}

} // namespace
} // namespace korvane::engine
