#pragma once

#include <array>
#include <cryptopp/secblock.h>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::legacy {

// Password header (TPasswordHeader), 172 bytes, in the container header and in every
// directory entry; all zero when not in use:
//    0  32  Key       32 random bytes R, encrypted under key string = the password
//   32  32  Pass      password encrypted under a control answer; always zero here
//   64   4  KeyCRC    uint32: CRC-16 of R, zero-extended
//   68   4  PassCRC   uint32: 0
//   72 100  Question  control question; always zero here
// Control questions and answers are never written: a header made here has only Key and
// KeyCRC, and a header read here is only tested, never asked for its question.
struct TPasswordHeader {
    static constexpr size_t Size = 172;
    static constexpr size_t KeyOffset = 0;
    static constexpr size_t KeySize = 32;
    static constexpr size_t KeyCRCOffset = 64;
    static constexpr size_t MaxPasswordLength = 32;

    std::array<uint8_t, Size> bytes{};

    bool InUse() const;
};

// The key string pages are enciphered under: R followed by one zero byte.
using TPageKeyString = CryptoPP::SecByteBlock;
inline constexpr size_t PageKeyStringSize = TPasswordHeader::KeySize + 1;

// Draws a fresh random key and stores it under the password. Raises "Password length
// should be shorter then 32" for a longer password.
TPasswordHeader makePasswordHeader(std::string_view password);

// The page key string when the password opens the header; nothing when it does not. An
// empty password never opens. The check has 16 bits, so about one wrong password in 65536
// passes; nothing else in the header could tell.
std::optional<TPageKeyString> testPassword(const TPasswordHeader& header,
                                           std::string_view password);

} // namespace korvane::legacy
