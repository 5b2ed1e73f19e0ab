#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::engine {

// Cipher of an encrypted database; the value is the byte stored in the crypto header and in
// every enciphered page's header, so the values never change.
enum class TABSCryptoAlgorithm : uint8_t {
    craRijndael_128 = 0,
    craRijndael_256,
    craDES_Single,
    craDES_Triple,
    craBlowfish,
    craTwofish_128,
    craTwofish_256,
    craSquare,
};

// The cipher named by a byte read from a file. An unknown value means a damaged file or one
// written by a newer build: EABSException 20237 naming the value, rather than a misread.
TABSCryptoAlgorithm cryptoAlgorithmFromByte(uint8_t value);

// Short names for the command line: "aes128", "aes256", "des", "3des", "blowfish",
// "twofish128", "twofish256", "square". Parsing ignores ASCII case; nullopt if unknown.
std::string_view cryptoAlgorithmName(TABSCryptoAlgorithm algorithm);
std::optional<TABSCryptoAlgorithm> parseCryptoAlgorithmName(std::string_view name);

} // namespace korvane::engine
