#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::bench {

// One row of the Passwords table, as text. An empty Note is stored as null.
struct SiteRow {
    std::string Site, UserName, Note, URL, Password, Category;
};

// count rows in insertion order, the same for the same seed: Site unique, 10 to 60
// characters of pronounceable words, about 1 in 50 differing from an earlier Site only in
// letter case and about 1 in 20 sharing its first 20 characters with an earlier one;
// UserName about 10 characters, Note about 40 (1 in 3 empty), URL about 30, Password about
// 12, Category "00" to "20".
std::vector<SiteRow> makeSites(std::size_t count, std::uint64_t seed);

// count Sites drawn from rows, with repeats, in a seeded order.
std::vector<std::string> pickSites(const std::vector<SiteRow>& rows, std::size_t count,
                                   std::uint64_t seed);

} // namespace korvane::bench
