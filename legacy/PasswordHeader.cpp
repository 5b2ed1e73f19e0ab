/*
 * Wraps a random page key under a password and recovers it again. A CRC of the plain key, stored
 * beside the enciphered key, is what tells a right password from a wrong one, so the password
 * itself is not stored.
 */
#include "legacy/PasswordHeader.h"

#include "legacy/CipherMachine.h"
#include "legacy/Crc16.h"
#include "legacy/LegacyError.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cryptopp/osrng.h>

namespace korvane::legacy {

bool TPasswordHeader::InUse() const {
    return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

TPasswordHeader makePasswordHeader(std::string_view password) {
    if (password.size() > TPasswordHeader::MaxPasswordLength)
        throw ELegacyError("Password length should be shorter then " +
                           std::to_string(TPasswordHeader::MaxPasswordLength));
    TPasswordHeader header;
    CryptoPP::SecByteBlock key(TPasswordHeader::KeySize);
    CryptoPP::AutoSeededRandomPool().GenerateBlock(key.data(), key.size());
    // The CRC must be taken before the next step, which enciphers the key in place.
    writeLE<uint32_t>(header.bytes.data() + TPasswordHeader::KeyCRCOffset,
                      crc16Arc(key.data(), key.size()));
    TCipherMachine(password).Encrypt(key.data(), key.size());
    std::copy(key.begin(), key.end(), header.bytes.begin() + TPasswordHeader::KeyOffset);
    return header;
}

std::optional<TPageKeyString> testPassword(const TPasswordHeader& header,
                                           std::string_view password) {
    if (password.empty())
        return std::nullopt;
    TPageKeyString keyString(PageKeyStringSize);
    std::copy_n(header.bytes.begin() + TPasswordHeader::KeyOffset, TPasswordHeader::KeySize,
                keyString.begin());
    TCipherMachine(password).Decrypt(keyString.data(), TPasswordHeader::KeySize);
    // SecByteBlock does not clear its memory, so the 33rd byte has to be set by hand.
    keyString[TPasswordHeader::KeySize] = 0;
    uint32_t stored = readLE<uint32_t>(header.bytes.data() + TPasswordHeader::KeyCRCOffset);
    // The CRC has 16 bits but all 32 stored bits are compared, so a header with any of the upper
    // 16 set opens with no password.
    if (crc16Arc(keyString.data(), TPasswordHeader::KeySize) != stored)
        return std::nullopt;
    return keyString;
}

} // namespace korvane::legacy
