/*
 * Converts a cipher choice from its stored byte and to and from its command-line name, with the
 * name table's positions standing for the enum's values.
 */
#include "engine/crypto/CryptoAlgorithm.h"

#include "engine/errors/NativeErrors.h"
#include "platform/os/Collation.h"

#include <array>
#include <string>

namespace korvane::engine {

namespace {

// Indexed by the enum's value.
constexpr std::array<std::string_view, 8> kNames = {
    "aes128", "aes256", "des", "3des", "blowfish", "twofish128", "twofish256", "square",
};

} // namespace

TABSCryptoAlgorithm cryptoAlgorithmFromByte(uint8_t value) {
    // Eight names make 0 to 7 valid and 8 the first byte refused, so a new enum value needs its
    // name in kNames before files can use it.
    if (value >= kNames.size())
        raise(nativeError::InvalidDatabaseFormat,
              "Invalid database format. Unknown encryption algorithm: %d", value);
    return static_cast<TABSCryptoAlgorithm>(value);
}

std::string_view cryptoAlgorithmName(TABSCryptoAlgorithm algorithm) {
    return kNames.at(static_cast<uint8_t>(algorithm));
}

std::optional<TABSCryptoAlgorithm> parseCryptoAlgorithmName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (compareTextIgnoringAsciiCase(name, kNames[i]) == 0)
            return static_cast<TABSCryptoAlgorithm>(i);
    return std::nullopt;
}

} // namespace korvane::engine
