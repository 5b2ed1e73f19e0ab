#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The code for a new category: one more than the largest of codes, read as numbers ("00"
// is 0), in decimal without leading zeros. Codes that are not numbers take no part. None
// when the next code would need three digits: codes are two characters wide.
std::optional<std::string> NextCategoryCode(const std::vector<std::string>& codes);

// What the user is told when NextCategoryCode gives none.
extern const char* const NoCategoryCodeLeft;

} // namespace korvane
