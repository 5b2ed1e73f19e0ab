#pragma once

#include "engine/crypto/CryptoAlgorithm.h"

#include <cryptopp/secblock.h>
#include <string_view>

namespace korvane::engine {

// The page key of a password: the first bytes of the password's RIPEMD-128 or RIPEMD-256
// digest, as many as the cipher takes (the smaller of digest length and the cipher's
// maximum key length):
//   aes128 R128 16   aes256 R256 32   des R128 8   3des R128 16
//   blowfish R256 32   twofish128 R128 16   twofish256 R256 32   square R128 16
// The password is hashed as the 8-bit bytes given, without a terminator.
CryptoPP::SecByteBlock derivePageKey(TABSCryptoAlgorithm algorithm, std::string_view password);

} // namespace korvane::engine
