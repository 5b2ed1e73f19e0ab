#include "korvane/data/CategoryCodes.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr int largestCode = 99;

// The number a code stands for; none for a code that is not one or two digits.
std::optional<int> codeNumber(const std::string& code) {
    if (code.empty() || code.size() > 2 ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(code);
}

} // namespace

const char* const NoCategoryCodeLeft = "No more categories can be added: every category code up "
                                       "to 99 has been given out. Delete or rename a category "
                                       "instead.";

std::optional<std::string> NextCategoryCode(const std::vector<std::string>& codes) {
    int largest = 0;
    for (const std::string& code : codes)
        largest = std::max(largest, codeNumber(code).value_or(0));
    if (largest >= largestCode)
        return std::nullopt;
    return std::to_string(largest + 1);
}

} // namespace korvane
