#pragma once

#include <cstdint>

namespace korvane {

// Where the password generator draws its random numbers from.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A number in 0 .. n - 1, every value equally likely; n is at least 1.
    virtual std::uint32_t Below(std::uint32_t n) = 0;
};

// The operating system's cryptographic generator, shared by the whole program.
RandomSource& systemRandom();

} // namespace korvane
