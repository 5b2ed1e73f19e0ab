/*
 * Pins the three forms of a cipher choice against each other: the enumerator, the byte that stands
 * for it in stored data and its lower-case name. A byte outside the known range has to end in an
 * exception, while an unknown name only gives an empty result.
 */
#include "engine/crypto/CryptoAlgorithm.h"

#include "Printers.h"
#include "engine/errors/ABSException.h"

#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using A = TABSCryptoAlgorithm;

TEST(CryptoAlgorithm, StoredByteAndNameRoundTrip) {
    const std::pair<A, const char*> known[] = {
        {A::craRijndael_128, "aes128"},    {A::craRijndael_256, "aes256"},
        {A::craDES_Single, "des"},         {A::craDES_Triple, "3des"},
        {A::craBlowfish, "blowfish"},      {A::craTwofish_128, "twofish128"},
        {A::craTwofish_256, "twofish256"}, {A::craSquare, "square"},
    };
    // Goes up by one per row, so the order of `known` is the expected numbering: aes128 is 0 and
    // square is 7.
    uint8_t byte = 0;
    for (const auto& [algorithm, name] : known) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cryptoAlgorithmFromByte(byte++), algorithm);
        EXPECT_EQ(cryptoAlgorithmName(algorithm), name);
        EXPECT_EQ(parseCryptoAlgorithmName(name), algorithm);
    }
    EXPECT_EQ(parseCryptoAlgorithmName("AES256"), A::craRijndael_256);
    EXPECT_EQ(parseCryptoAlgorithmName("aes"), std::nullopt);
    EXPECT_EQ(parseCryptoAlgorithmName(""), std::nullopt);
}

TEST(CryptoAlgorithm, UnknownStoredByteIsAFormatError) {
    // 8 is the first value after the last known one; 255 is the largest a byte holds.
    for (int value : {8, 255}) {
        try {
            cryptoAlgorithmFromByte(static_cast<uint8_t>(value));
            ADD_FAILURE() << value << " accepted";
        } catch (const EABSException& e) {
            EXPECT_EQ(e.NativeError(), 20237u);
            EXPECT_NE(e.Text().find(std::to_string(value)), std::string::npos) << e.Text();
        }
    }
}

} // namespace
} // namespace korvane::engine
