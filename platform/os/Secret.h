#pragma once

#include <string>

namespace korvane {

// Overwrites a password or key held in a string and empties it. The overwrite goes through
// Crypto++'s SecureWipeBuffer, which the compiler may not remove as a dead store (a plain
// std::fill before the memory is released may be).
void wipeSecret(std::string& secret);

} // namespace korvane
