#include "korvane/PasswordStrength.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <zxcvbn.h>

namespace korvane {
namespace {

// zxcvbn turns its guesses into a score at these numbers of guesses (10^3, 10^6, 10^8,
// 10^10, each plus the 5 zxcvbn allows for rounding): below the first is 0, above the
// last is 4. This build of the estimator gives the guesses as bits only.
const double kScoreLimits[] = {1e3 + 5, 1e6 + 5, 1e8 + 5, 1e10 + 5};

} // namespace

PasswordStrength estimateStrength(const SecretString& password) {
    PasswordStrength strength;
    strength.bits = ZxcvbnMatch(password.c_str(), nullptr, nullptr);
    const double guesses = std::exp2(strength.bits);
    strength.score = static_cast<int>(
        std::distance(std::begin(kScoreLimits),
                      std::upper_bound(std::begin(kScoreLimits), std::end(kScoreLimits), guesses)));
    return strength;
}

const char* strengthWord(int score) {
    static const char* const words[] = {"very weak", "weak", "fair", "strong", "very strong"};
    return words[std::clamp(score, 0, 4)];
}

} // namespace korvane
