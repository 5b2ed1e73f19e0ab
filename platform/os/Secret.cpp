#include "Secret.h"

#include <cryptopp/misc.h>

namespace korvane {

void wipeBytes(void* data, std::size_t size) {
    CryptoPP::SecureWipeBuffer(static_cast<unsigned char*>(data), size);
}

void wipeSecret(std::string& secret) {
    // All of its room: a short string moved from, or one assigned a shorter text, still holds
    // characters past its end.
    wipeBytes(secret.data(), secret.capacity());
    secret.clear();
}

} // namespace korvane
