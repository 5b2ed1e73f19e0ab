/*
 * Generates the rows and search lists of the benchmark from a seed. One random engine is passed by
 * reference through all the helpers, so every value depends on the draws made before it: adding,
 * removing or reordering a draw changes all that follows. makeSites builds its rows from the text
 * helpers and draws again when a Site is empty or already taken; pickSites starts an engine of its
 * own.
 */
#include "bench/Workload.h"

#include <cctype>
#include <random>
#include <unordered_set>

namespace korvane::bench {
namespace {

// A fixed engine, not std::default_random_engine, so that every library gives the same rows.
using Random = std::mt19937_64;

// Both ends are included, so an index range has to end at size - 1.
int between(Random& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

bool oneIn(Random& random, int n) {
    return between(random, 1, n) == 1;
}

// Two to four syllables of consonant, vowel and sometimes a closing consonant.
std::string word(Random& random) {
    static const char consonants[] = "bcdfghjklmnprstvwz";
    static const char vowels[] = "aeiou";
    std::string text;
    for (int syllable = between(random, 2, 4); syllable > 0; --syllable) {
        // sizeof counts the terminating zero too: 18 consonants give 19, and 19 - 2 = 17 is the
        // last index.
        text += consonants[between(random, 0, sizeof consonants - 2)];
        text += vowels[between(random, 0, sizeof vowels - 2)];
        if (oneIn(random, 3))
            text += consonants[between(random, 0, sizeof consonants - 2)];
    }
    return text;
}

// Words after start until the text has length characters; some words capitalised.
std::string words(Random& random, std::string start, std::size_t length) {
    // The last word usually overshoots and is cut by the resize below. length must be at least 1,
    // because back() needs a character.
    while (start.size() < length) {
        if (!start.empty())
            start += ' ';
        std::string next = word(random);
        if (oneIn(random, 2))
            next[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(next[0])));
        start += next;
    }
    start.resize(length);
    // The cut can fall just after a space; an x takes its place, so that the text does not end in
    // one.
    if (start.back() == ' ')
        start.back() = 'x';
    return start;
}

// An earlier Site with the case of one letter turned; empty when it has no letter.
std::string caseVariant(Random& random, std::string site) {
    // Each try picks a random position, so spaces can use up all the tries. The empty result then
    // makes makeSites draw again.
    for (std::size_t tries = 0; tries < site.size(); ++tries) {
        auto& c =
            site[static_cast<std::size_t>(between(random, 0, static_cast<int>(site.size()) - 1))];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            c = static_cast<char>(std::islower(static_cast<unsigned char>(c))
                                      ? std::toupper(static_cast<unsigned char>(c))
                                      : std::tolower(static_cast<unsigned char>(c)));
            return site;
        }
    }
    return {};
}

std::string password(Random& random) {
    // The look-alikes l, I, O, 0 and 1 are left out.
    static const char characters[] =
        "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*+-=?@";
    std::string text;
    for (int i = between(random, 10, 14); i > 0; --i)
        text += characters[between(random, 0, sizeof characters - 2)];
    return text;
}

std::string category(Random& random) {
    int code = between(random, 0, 20);
    // The two digits of the code, with a leading zero: 7 gives "07" and 20 gives "20".
    return std::string{static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10)};
}

} // namespace

std::vector<SiteRow> makeSites(std::size_t count, std::uint64_t seed) {
    Random random(seed);
    std::vector<SiteRow> rows;
    rows.reserve(count);
    std::unordered_set<std::string> taken;
    while (rows.size() < count) {
        std::string site;
        if (!rows.empty() && oneIn(random, 50)) {
            site = caseVariant(random, rows[static_cast<std::size_t>(between(
                                                random, 0, static_cast<int>(rows.size()) - 1))]
                                           .Site);
        } else if (!rows.empty() && oneIn(random, 19)) {
            // Reached in 49 of 50 draws and then taken once in 19, which is 49/950 or about 1 in
            // 20 overall.
            const std::string& earlier = rows[static_cast<std::size_t>(between(
                                                  random, 0, static_cast<int>(rows.size()) - 1))]
                                             .Site;
            // An earlier Site shorter than 20 characters leaves site empty, and the round is drawn
            // again.
            if (earlier.size() >= 20)
                site = words(random, earlier.substr(0, 20),
                             static_cast<std::size_t>(between(random, 22, 60)));
        } else {
            site = words(random, {}, static_cast<std::size_t>(between(random, 10, 60)));
        }
        // The set compares exact bytes, so a case variant passes as a new Site while a true repeat
        // is dropped. A dropped round has still used up its draws.
        if (site.empty() || !taken.insert(site).second)
            continue;
        SiteRow row;
        row.Site = std::move(site);
        row.UserName = words(random, {}, static_cast<std::size_t>(between(random, 6, 14)));
        if (!oneIn(random, 3))
            row.Note = words(random, {}, static_cast<std::size_t>(between(random, 20, 60)));
        row.URL = "https://www." + word(random) + ".com/" + word(random);
        row.Password = password(random);
        row.Category = category(random);
        rows.push_back(std::move(row));
    }
    return rows;
}

// rows must not be empty when count is above zero, since a position is drawn from 0 to rows.size()
// - 1.
std::vector<std::string> pickSites(const std::vector<SiteRow>& rows, std::size_t count,
                                   std::uint64_t seed) {
    Random random(seed);
    std::vector<std::string> sites;
    sites.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        sites.push_back(
            rows[static_cast<std::size_t>(between(random, 0, static_cast<int>(rows.size()) - 1))]
                .Site);
    return sites;
}

} // namespace korvane::bench
