#include "Secret.h"

#include <algorithm>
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

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        // Wiped first: a moved-into string may hand its old room to the source.
        wipeSecret(text_);
        text_ = std::move(other.text_);
        wipeSecret(other.text_);
    }
    return *this;
}

void SecretString::append(std::string_view more) {
    if (text_.size() + more.size() > text_.capacity()) {
        std::string larger;
        larger.reserve(std::max(2 * text_.capacity(), text_.size() + more.size()));
        larger = text_;
        wipeSecret(text_);
        text_.swap(larger);
    }
    text_.append(more);
}

} // namespace korvane
