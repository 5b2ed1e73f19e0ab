#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
// passes through.
template <class Wipe> class WipeAtExit {
public:
    explicit WipeAtExit(Wipe wipe) : wipe_(std::move(wipe)) {}
    ~WipeAtExit() { wipe_(); }
    WipeAtExit(const WipeAtExit&) = delete;
    WipeAtExit& operator=(const WipeAtExit&) = delete;

private:
    Wipe wipe_;
};

} // namespace korvane
