/*
 * Changes case and matches LIKE patterns on text with one byte per character. Both work byte by
 * byte on the same case mapping: changeCase applies it to the whole text, and matchesLike folds
 * two differing bytes to upper case before it calls them unequal.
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

// 0xF7 is the division sign, which sits inside the letter range without being a letter. 0xFF is
// left out of the range because its capital is 0x9F, found through the pair table.
unsigned char toUpperChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    for (const CasePair& pair : kSpecialPairs) {
        if (c == pair.lower)
            return pair.upper;
    }
    return c;
}

unsigned char toLowerChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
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
    while (t < text.size()) {
        // The wildcard is tested before the literal, so a "%" in the text cannot use up a "%" of
        // the pattern as an ordinary character.
        if (p < pattern.size() && pattern[p] == '%') {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '_' || sameChar(pattern[p], text[t], caseInsensitive))) {
            ++p;
            ++t;
        } else if (starPattern != std::string::npos) {
            // On a mismatch the last "%" takes in one more character and the pattern restarts just
            // after it. For "aab" against "%ab", the b fails at the second a, so the match resumes
            // from there and succeeds.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so only "%" signs, which also match nothing, may remain in the pattern.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

} // namespace korvane::engine::sql
