/*
 * Tests GeneratePassword, which turns settings and a random source into a password or an error
 * text, and systemRandom(), the source behind it. A table of settings is drawn many times from the
 * system source to check lengths, characters and required kinds. A RecordingRandom with prepared
 * answers then pins down which ranges are asked for and in what order. Settings that can give no
 * password must fail before the first draw.
 */
#include "korvane/dialogs/PasswordRules.h"

#include <gtest/gtest.h>
#include <set>

namespace korvane {
namespace {

// Plays the generator: answers the draws from a list, then from the system generator, and
// records every range asked for.
class RecordingRandom : public RandomSource {
public:
    explicit RecordingRandom(std::vector<std::uint32_t> answers = {})
        : answers_(std::move(answers)) {}
    // The range is recorded before the answer is chosen, so draws that fall back to the system
    // source are recorded too. Prepared answers are returned unchecked, so a test must keep each
    // of them below the range it will meet.
    std::uint32_t Below(std::uint32_t n) override {
        ranges.push_back(n);
        if (next_ < answers_.size())
            return answers_[next_++];
        return systemRandom().Below(n);
    }
    std::vector<std::uint32_t> ranges;

private:
    std::vector<std::uint32_t> answers_;
    // Index of the next prepared answer; at the end of the list it stops, and the system source
    // takes over.
    std::size_t next_ = 0;
};

bool holds(std::string_view password, const char* set) {
    return password.find_first_of(set) != std::string_view::npos;
}

struct Case {
    const char* name;
    // The rows below fill it as minimum, maximum, lower case, upper case, numbers, punctuation.
    PasswordSettings settings;
    std::set<std::size_t> lengths; // every length that must occur, and no other
    std::string allowed;           // the characters that may occur
};

// Names the case where a failure reports its parameter.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class GeneratorTable : public testing::TestWithParam<Case> {};

TEST_P(GeneratorTable, ManyDrawsKeepTheLengthRuleTheSetsAndTheRequiredKinds) {
    const Case& row = GetParam();
    std::set<std::size_t> seenLengths;
    std::set<char> seenCharacters;
    // With four equally likely lengths, as in EightToTwelve, 2000 draws miss a given one with a
    // chance of 0.75 to the power 2000, so the checks for completeness after the loop do not fail
    // by bad luck.
    for (int draw = 0; draw < 2000; ++draw) {
        const GeneratedPassword made = GeneratePassword(row.settings, systemRandom());
        ASSERT_EQ(made.Error, "");
        const std::string_view password = made.Password.view();
        seenLengths.insert(password.size());
        seenCharacters.insert(password.begin(), password.end());
        ASSERT_EQ(password.find_first_not_of(row.allowed), std::string::npos) << password;
        // The letter f is not in the lower-case set, which therefore has 25 letters.
        ASSERT_EQ(password.find('f'), std::string::npos) << password;
        if (row.settings.UpperCase) {
            ASSERT_TRUE(holds(password, UpperCaseSet)) << password;
        }
        if (row.settings.Numbers) {
            ASSERT_TRUE(holds(password, DigitSet)) << password;
        }
        if (row.settings.Punctuation) {
            ASSERT_TRUE(holds(password, PunctuationSet)) << password;
        }
    }
    // Equal sets mean that each expected length occurred and that no other did.
    EXPECT_EQ(seenLengths, row.lengths);
    // Every allowed character turns up: the draw covers the whole list.
    EXPECT_EQ(seenCharacters, std::set<char>(row.allowed.begin(), row.allowed.end()));
}

const std::string all = std::string(LowerCaseSet) + UpperCaseSet + DigitSet + PunctuationSet;

// The maximum is exclusive when it is above the minimum: 8 and 12 give lengths 8 to 11, and 1 and
// 24 give 1 to 23. Equal limits give just that length.
INSTANTIATE_TEST_SUITE_P(
    Settings, GeneratorTable,
    testing::Values(
        Case{"Initial", {8, 8, true, false, false, false}, {8}, LowerCaseSet},
        Case{"EightToTwelve", {8, 12, true, false, false, false}, {8, 9, 10, 11}, LowerCaseSet},
        Case{"SixOfEveryKind", {6, 6, true, true, true, true}, {6}, all},
        Case{"ThreeKindsInThree",
             {3, 3, false, true, true, true},
             {3},
             std::string(UpperCaseSet) + DigitSet + PunctuationSet},
        Case{"DigitsOnlyOneToTwentyFour",
             {1, 24, false, false, true, false},
             [] {
                 std::set<std::size_t> lengths;
                 for (std::size_t n = 1; n < 24; ++n)
                     lengths.insert(n);
                 return lengths;
             }(),
             DigitSet}),
    [](const testing::TestParamInfo<Case>& testCase) { return std::string(testCase.param.name); });

TEST(PasswordRulesTest, SettingsThatCanGiveNoPasswordSayWhyAndDrawNothing) {
    // The minimum decides whether the kinds fit: 2 to 6 has room for three kinds at most lengths,
    // but not at 2.
    const struct {
        PasswordSettings settings;
        const char* error;
    } cases[] = {
        {{9, 8, true, false, false, false},
         "The minimum length is greater than the maximum length."},
        {{8, 8, false, false, false, false}, "Check at least one kind of character to include."},
        {{1, 1, true, true, true, false},
         "The minimum length is too short to include one character of each kind checked."},
        {{2, 6, false, true, true, true},
         "The minimum length is too short to include one character of each kind checked."},
        {{0, 8, true, false, false, false}, "Number is less than the minimum size."},
        {{8, 30, true, false, false, false}, "Number is greater than the maximum size."},
    };
    for (const auto& row : cases) {
        // Without prepared answers a draw would still succeed and be recorded, so an empty list of
        // ranges proves that none was made.
        RecordingRandom random;
        const GeneratedPassword made = GeneratePassword(row.settings, random);
        EXPECT_EQ(made.Error, row.error);
        EXPECT_EQ(made.Password.view(), "");
        EXPECT_TRUE(random.ranges.empty()) << row.error;
    }
}

TEST(PasswordRulesTest, EveryDrawComesFromTheGivenSourceAndAFailedCheckDrawsAgain) {
    // Length 8 + 2 of 8..10; the first try, ten "a", fails the upper-case check, the second
    // holds an upper-case letter at its last place.
    const std::uint32_t lower = 25, upperA = 25; // 'A' follows the 25 lower-case letters
    // In the joined list 0 is "a", 1 is "b" and 25 is the first index after the lower-case letters
    // 0 to 24.
    RecordingRandom random({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, upperA});
    const GeneratedPassword made = GeneratePassword({8, 11, true, true, false, false}, random);
    EXPECT_EQ(made.Password.view(), "bbbbbbbbbA");
    // The first range, 11 - 8 = 3, is for the length. Then come two tries of ten characters, each
    // drawn from 25 + 26 = 51. The length is drawn once and kept for the second try, or a second 3
    // would stand in the middle.
    std::vector<std::uint32_t> expected{3};
    expected.insert(expected.end(), 20, lower + 26);
    EXPECT_EQ(random.ranges, expected);
}

TEST(PasswordRulesTest, TheSystemSourceDrawsEveryValueOfARange) {
    std::set<std::uint32_t> seen;
    // A given value of the seven stays out of 2000 draws with a chance of (6/7) to the power 2000,
    // which is practically nothing.
    for (int draw = 0; draw < 2000; ++draw) {
        const std::uint32_t value = systemRandom().Below(7);
        ASSERT_LT(value, 7u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 7u);
    // A range of 1 leaves 0 as its single value.
    EXPECT_EQ(systemRandom().Below(1), 0u);
}

} // namespace
} // namespace korvane
