#pragma once

#include "platform/os/ScopeGuard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// Overwrites bytes that held a secret (a deciphered page, a record), through the same
// wipe as below.
void wipeBytes(void* data, std::size_t size);

// Overwrites a password or key held in a string, all the room it has, and empties it. The
// overwrite goes through Crypto++'s SecureWipeBuffer, which the compiler may not remove as a
// dead store (a plain std::fill before the memory is released may be).
void wipeSecret(std::string& secret);

// The bytes of a record that holds deciphered values.
inline void wipeBytes(std::vector<uint8_t>& bytes) {
    wipeBytes(bytes.data(), bytes.size());
}

// Runs a wipe when the scope ends, however it ends (an exception too), for buffers a secret
// passes through. A class of its own rather than an alias, so every compiler (clang-tidy's
// too) deduces the wipe's type.
template <class Wipe> class WipeAtExit : public ScopeGuard<Wipe, false> {
public:
    using ScopeGuard<Wipe, false>::ScopeGuard;
};
template <class Wipe> WipeAtExit(Wipe) -> WipeAtExit<Wipe>;

// A password or key as text, wiped through wipeSecret whenever it lets go of its characters:
// when destroyed, when another text is moved or assigned over it, when moved from, and when
// growing needs more room. It cannot be copied by accident: clone() makes a second one.
class SecretString {
public:
    SecretString() = default;
    // Copies text that is not ours to wipe (a literal, a caller's string).
    explicit SecretString(std::string_view text) : text_(text) {}
    explicit SecretString(const char* text) : text_(text) {}
    // Takes a string of ours; what it leaves in the source is wiped.
    explicit SecretString(std::string&& text) : text_(std::move(text)) { wipeSecret(text); }
    SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) {
        wipeSecret(other.text_);
    }
    SecretString& operator=(SecretString&& other) noexcept;
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    ~SecretString() { wipeSecret(text_); }

    SecretString clone() const { return SecretString(view()); }

    std::string_view view() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    // Appends without leaving the shorter text in memory given back.
    void append(std::string_view more);
    void append(char c) { append(std::string_view(&c, 1)); }
    void clear() { wipeSecret(text_); }

    friend bool operator==(const SecretString& a, const SecretString& b) {
        return a.view() == b.view();
    }

private:
    std::string text_;
};

} // namespace korvane
