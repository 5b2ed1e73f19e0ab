#include "engine/api/Guid.h"

#include <gtest/gtest.h>
#include <regex>

namespace korvane::engine {
namespace {

// Upper-case hex in groups of 8-4-4-4-12 inside braces, version 4 and the usual variant
// (8, 9, A or B) where they belong; and drawn anew each time.
TEST(GuidText, HasTheRandomGuidFormAndDiffersEachTime) {
    const std::regex form(
        "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    const std::string first = newGuidText();
    const std::string second = newGuidText();
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_TRUE(std::regex_match(second, form)) << second;
    EXPECT_NE(first, second);
}

} // namespace
} // namespace korvane::engine
