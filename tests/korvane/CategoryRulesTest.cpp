/*
 * Checks two rules for categories as plain functions, with no database or window: which code a new
 * category gets, and which labels are refused. Each test walks a table of cases and prints the
 * failing input.
 */
#include "korvane/dialogs/CategoryRules.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Codes of one or two digits count as numbers and the result carries no leading zero, so "07"
// gives "8". With 99 taken there is no next code, even though 4 to 98 are free.
TEST(CategoryRulesTest, TheNextCodeFollowsTheLargestAndStopsAtTwoDigits) {
    const struct {
        std::vector<std::string> codes;
        std::optional<std::string> next;
    } cases[] = {
        {{"00"}, "1"},
        {{"00", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "11"},
        {{"00", "2", "5"}, "6"},       // a gap is not filled
        {{"00", "07"}, "8"},           // read as a number
        {{"00", "x", "", "123"}, "1"}, // not a code
        {{"00", "98"}, "99"},
        {{"00", "3", "99"}, std::nullopt},
        {{}, "1"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(NextCategoryCode(row.codes), row.next) << ::testing::PrintToString(row.codes);
}

TEST(CategoryRulesTest, LabelsThatWouldConfuseTheListsAreRefused) {
    const QStringList others{"Banking", "Work"};
    const struct {
        QString label;
        bool refused;
    } cases[] = {
        {"Travel", false},
        {QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"), false}, // in the code page
        {"Work ", false},
        {"", true},
        {"  ", true},
        {"all sites", true},
        {"NONE", true},
        {"bAnKiNg", true},
        {QString::fromUtf8("\xd0\x91\xd0\xb0\xd0\xbd\xd0\xba"), true}, // Cyrillic
        {QString::fromUtf8("\xf0\x9f\x94\x91"), true},                 // beyond the BMP
    };
    // An empty problem text means the label is accepted. "Work " passes beside "Work", so a
    // trailing space makes a label different.
    for (const auto& row : cases)
        EXPECT_EQ(!CategoryLabelProblem(row.label, others).isEmpty(), row.refused)
            << row.label.toStdString();
}

} // namespace
} // namespace korvane
