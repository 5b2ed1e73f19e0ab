#pragma once

#include "korvane/dialogs/RandomSource.h"
#include "platform/os/Secret.h"

#include <string>
#include <string_view>

namespace korvane {

// The character sets of generated passwords. Lower case lacks "f".
inline constexpr const char* LowerCaseSet = "abcdeghijklmnopqrstuvwxyz";
inline constexpr const char* UpperCaseSet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr const char* DigitSet = "0123456789";
inline constexpr const char* PunctuationSet = "!@#$%^&*-_+=?/\\<>";

// Lengths the generator's boxes accept.
inline constexpr int MinLength = 1;
inline constexpr int MaxLength = 24;

struct PasswordSettings {
    int Minimum = 8;
    int Maximum = 8;
    bool LowerCase = true;
    bool UpperCase = false;
    bool Numbers = false;
    bool Punctuation = false;
};

// A password, or the message that says why none could be made.
struct GeneratedPassword {
    SecretString Password;
    std::string Error;
};

// Draws a length from Minimum .. Maximum - 1 (exactly Minimum when the two are equal), then
// each character uniformly from the checked sets joined, until the password holds one
// character of every checked set but lower case. Settings that can give no such password
// (a Minimum above the Maximum, no set checked, lengths out of range, a length too short
// for the sets required) give an Error and no draw.
GeneratedPassword GeneratePassword(const PasswordSettings& Settings, RandomSource& Random);

// The entropy in bits of a password drawn as the generator draws: its length times the
// bits of one character drawn from the sets above that it holds characters of. 0 when it
// holds none.
double ClassEntropyBits(std::string_view Password);

} // namespace korvane
