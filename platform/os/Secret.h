#pragma once

#include <cstddef>
#include <string>

namespace korvane {

// Overwrites bytes that held a secret (a deciphered page, a record), through the same
// wipe as below.
void wipeBytes(void* data, std::size_t size);

// Overwrites a password or key held in a string and empties it. The overwrite goes through
// Crypto++'s SecureWipeBuffer, which the compiler may not remove as a dead store (a plain
// std::fill before the memory is released may be).
void wipeSecret(std::string& secret);

} // namespace korvane
