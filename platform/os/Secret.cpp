#include "Secret.h"

#include <cryptopp/misc.h>

namespace korvane {

void wipeBytes(void* data, std::size_t size) {
    CryptoPP::SecureWipeBuffer(static_cast<unsigned char*>(data), size);
}

void wipeSecret(std::string& secret) {
    wipeBytes(secret.data(), secret.size());
    secret.clear();
}

} // namespace korvane
