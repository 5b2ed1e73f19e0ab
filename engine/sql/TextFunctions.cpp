/*
 * Changes letter case and matches LIKE patterns on text that holds one Windows-1252 byte per
 * character. Both public functions use the same per-byte case rules, a fixed distance of 0x20 with
 * a small table for the exceptions. Nothing is kept between calls.
 */
#include "engine/sql/TextFunctions.h"

#include <cstddef>

namespace korvane::engine::sql {

namespace {

// Windows-1252 letter pairs outside ASCII whose codes do not differ by 0x20.
struct CasePair {
    unsigned char upper, lower;
};
constexpr CasePair kSpecialPairs[] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
// The accented letters: capitals 0xC0..0xDE but for the multiplication sign, small letters
// 0xE0..0xFE but for the division sign.
constexpr unsigned char kFirstAccentedCapital = 0xC0, kLastAccentedCapital = 0xDE;
// Adding 0x20 to this gives 0xF7, so without the two exclusions the multiplication and division
// signs would turn into each other.
constexpr unsigned char kMultiplicationSign = 0xD7;
constexpr unsigned char kFirstAccentedSmall = 0xE0, kLastAccentedSmall = 0xFE;
constexpr unsigned char kDivisionSign = 0xF7;

unsigned char toUpperChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') ||
        (c >= kFirstAccentedSmall && c <= kLastAccentedSmall && c != kDivisionSign))
        return c - 0x20;
    for (const CasePair& pair : kSpecialPairs) {
        if (c == pair.lower)
            return pair.upper;
    }
    return c;
}

unsigned char toLowerChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') ||
        (c >= kFirstAccentedCapital && c <= kLastAccentedCapital && c != kMultiplicationSign))
        return c + 0x20;
    for (const CasePair& pair : kSpecialPairs) {
        if (c == pair.upper)
            return pair.lower;
    }
    return c;
}

bool sameChar(char a, char b, bool caseInsensitive) {
    if (a == b)
        return true;
    return caseInsensitive &&
           toUpperChar(static_cast<unsigned char>(a)) == toUpperChar(static_cast<unsigned char>(b));
}

} // namespace

// One byte becomes one byte, so the length stays. UTF-8 must be converted first: lowering its lead
// byte 0xC3 would give 0xE3 and break the character.
std::string changeCase(std::string text, bool toUpper) {
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(toUpper ? toUpperChar(byte) : toLowerChar(byte));
    }
    return text;
}

bool matchesLike(const std::string& text, const std::string& pattern, bool caseInsensitive) {
    // Greedy matching with one backtrack point: the last "%" seen.
    std::size_t t = 0, p = 0;
    std::size_t starPattern = std::string::npos, starText = 0;
    // With text "aab" and pattern "%ab", the first "a" matches but "b" fails on the second "a";
    // the "%" then takes one more character and matching restarts at "ab", which fits.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '_' || sameChar(pattern[p], text[t], caseInsensitive))) {
            ++p;
            ++t;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so only "%" can still match, taking nothing. Empty text therefore
    // matches an empty pattern or one made of "%" alone.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

} // namespace korvane::engine::sql
