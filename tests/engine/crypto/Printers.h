#pragma once

#include "engine/crypto/CryptoAlgorithm.h"

#include <ostream>

namespace korvane::engine {

// Cipher choices by name in test output. Included by every test that prints one, so that
// all of them agree on the printer.
inline void PrintTo(TABSCryptoAlgorithm algorithm, std::ostream* os) {
    *os << cryptoAlgorithmName(algorithm);
}

} // namespace korvane::engine
