/*
 * Wipes before clearing, because clear() would leave size() at zero.
 */
#include "Secret.h"

#include <cryptopp/misc.h>

namespace korvane {

void wipeSecret(std::string& secret) {
    CryptoPP::SecureWipeBuffer(reinterpret_cast<unsigned char*>(secret.data()), secret.size());
    secret.clear();
}

} // namespace korvane
