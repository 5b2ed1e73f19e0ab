/*
 * Checks the lists of field and index definitions and the text helpers beside them, on values
 * built in place without a dataset. Names are matched without regard to case. A Find call answers
 * a missing name with null, while adding a duplicate or asking IndexByName for an unknown name
 * throws EDatabaseError.
 */
#include "platform/db/DatabaseError.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/IndexDefs.h"

#include <gtest/gtest.h>

namespace korvane::db {
namespace {

TEST(FieldDefs, NumberedInOrderAndFoundWithoutCase) {
    TFieldDefs defs;
    defs.Add("Label", TFieldType::ftString, 25);
    defs.Add("Code", TFieldType::ftString, 2, true);
    EXPECT_EQ(defs.Count(), 2);
    // FieldNo counts from one, while the list index counts from zero.
    EXPECT_EQ(defs[1].FieldNo, 2);
    EXPECT_TRUE(defs[1].Required);
    EXPECT_EQ(defs.IndexOf("CODE"), 1);
    EXPECT_EQ(defs.Find("label")->Size, 25);
    EXPECT_EQ(defs.Find("Site"), nullptr);
    try {
        defs.Add("code", TFieldType::ftString, 2);
        FAIL() << "duplicate accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Duplicate field name 'code'");
    }
    // The refused duplicate left two entries, so index 2 is already out of range.
    EXPECT_THROW(defs[2], EDatabaseError);
}

TEST(IndexOptions, UseTheirBitNumbers) {
    EXPECT_EQ(TIndexOptions({TIndexOption::ixPrimary}).Bits(), 1u);
    EXPECT_EQ(TIndexOptions({TIndexOption::ixUnique}).Bits(), 2u);
    // Each option sets the bit of its own number, so these two together give 4 + 8 = 12.
    EXPECT_EQ(TIndexOptions({TIndexOption::ixDescending, TIndexOption::ixCaseInsensitive}).Bits(),
              12u);
    EXPECT_TRUE(TIndexOptions({TIndexOption::ixUnique}).Contains(TIndexOption::ixUnique));
    EXPECT_FALSE(TIndexOptions({TIndexOption::ixUnique}).Contains(TIndexOption::ixPrimary));
}

TEST(FieldList, SplitsOnSemicolonsAndCommas) {
    // Spaces around a name are trimmed and empty pieces are dropped, so ";A;" yields one name.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Site", {"Site"}}, {"A;B", {"A", "B"}}, {"A, B ;C", {"A", "B", "C"}},
        {"", {}},           {";A;", {"A"}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(splitFieldList(text), names) << text;
}

TEST(IndexDefs, FindByNameAndByLeadingFields) {
    TIndexDefs defs;
    defs.Add("Code_ndx", "Code", {TIndexOption::ixUnique});
    defs.Add("Both_ndx", "Label;Code", {});
    EXPECT_EQ(defs.Find("code_NDX")->Fields, "Code");
    // The request must match an index's leading fields in the same order: "label" begins
    // "Label;Code", but "Code;Label" is longer than one index and reversed in the other.
    EXPECT_EQ(defs.FindIndexForFields("label")->Name, "Both_ndx");
    EXPECT_EQ(defs.FindIndexForFields("Label;Code")->Name, "Both_ndx");
    EXPECT_EQ(defs.FindIndexForFields("Code;Label"), nullptr);
    EXPECT_EQ(defs.FindIndexForFields(""), nullptr);
    EXPECT_THROW(defs.Add("CODE_ndx", "Code", {}), EDatabaseError);
    try {
        defs.IndexByName("Site_ndx");
        FAIL() << "found";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Index 'Site_ndx' not found");
    }
}

TEST(DatabaseErrorText, FillsItsPlaceholder) {
    EXPECT_EQ(formatMessage(errors::kDatabaseFileMissing, "/x/Data.abs"),
              "Database file '/x/Data.abs' does not exist");
    EXPECT_EQ(formatMessage(errors::kFieldIndexOutOfBounds, "7"), "List index out of bounds (7)");
    // This text has no placeholder, so the argument is dropped.
    EXPECT_EQ(formatMessage(errors::kDatabaseNameMissing, "ignored"), "Database name missing");
}

} // namespace
} // namespace korvane::db
