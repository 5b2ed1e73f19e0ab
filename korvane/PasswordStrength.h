#pragma once

#include "platform/os/Secret.h"

namespace korvane {

// How hard a password is to guess, as the zxcvbn estimator rates it.
struct PasswordStrength {
    // zxcvbn's scale: 0 very weak .. 4 very strong.
    int score = 0;
    // The estimated number of guesses, as a power of two.
    double bits = 0;
};

// The estimate for a password (UTF-8). Runs in memory; keeps nothing.
PasswordStrength estimateStrength(const SecretString& password);

// "very weak", "weak", "fair", "strong", "very strong".
const char* strengthWord(int score);

} // namespace korvane
