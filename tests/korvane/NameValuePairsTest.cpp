/*
 * Checks the lookup rules of the ordered name and value list, and that a tab caption can be built
 * with a count and cut back to its label.
 */
#include "korvane/NameValuePairs.h"

#include "korvane/CatTab.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(NameValuePairsTest, LooksUpByNameWithoutCaseByValueAndByPosition) {
    TNameValuePairs pairs;
    EXPECT_EQ(pairs.Add("00", "None"), 0);
    EXPECT_EQ(pairs.Add("ab", "Banks"), 1);
    EXPECT_EQ(pairs.Add("AB", "Later"), 2);
    EXPECT_EQ(pairs.Count(), 3);
    // Duplicate names are kept, but a lookup returns the earliest: "AB" finds "Banks" although
    // "Later" was added under exactly that spelling. Values, tested below, are compared with case.
    const struct {
        std::string name, valueByName;
    } byName[] = {{"00", "None"}, {"Ab", "Banks"}, {"AB", "Banks"}, {"zz", ""}};
    for (const auto& row : byName)
        EXPECT_EQ(pairs.GetValue(row.name), row.valueByName) << row.name;
    EXPECT_EQ(pairs.GetName("Later"), "AB");
    EXPECT_EQ(pairs.GetName("later"), "");
    // Positions just outside the valid 0 to 2 give empty strings.
    for (int index : {-1, 3})
        EXPECT_EQ(pairs.GetName(index) + pairs.GetValue(index), "") << index;
    EXPECT_EQ(pairs.GetName(1) + "=" + pairs.GetValue(1), "ab=Banks");
    pairs.Clear();
    EXPECT_EQ(pairs.Count(), 0);
    EXPECT_EQ(pairs.GetValue("00"), "");
}

TEST(TabCaptionTest, CaptionCarriesTheCountAfterTwoBlanks) {
    // The label ends at the first pair of blanks, so "My  Bank  3" comes back as "My".
    const struct {
        QString name;
        int count;
        QString caption, label;
    } cases[] = {
        {"Banking", 12, "Banking  12", "Banking"},
        {"All Sites", 0, "All Sites  0", "All Sites"},
        {"My  Bank", 3, "My  Bank  3", "My"},
        {"", 7, "  7", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(CaptionWithCount(row.name, row.count), row.caption);
        EXPECT_EQ(CaptionLabel(row.caption), row.label);
    }
    EXPECT_EQ(CaptionLabel("No count"), "No count");
}

} // namespace
} // namespace korvane
