/*
 * Pins down the byte layout of a record: a bitmap of nulls, one bit per field, then the fields
 * back to back at fixed offsets. The tests derive sizes and offsets from field definitions, then
 * write and read values through the layout and look at the raw bytes, because zeroed leftovers and
 * terminators cannot be seen through the getters. The last test covers what is refused: bad field
 * numbers, blob fields and records too large for a page.
 */
#include "engine/records/RecordLayout.h"

#include "engine/errors/ABSException.h"
#include "engine/records/RecordPage.h"

#include <cstring>
#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

TABSRecordLayout passwordsLayout() {
    using A = TABSAdvancedFieldType;
    return TABSRecordLayout({{"Site", 1, A::aftString, 255},
                             {"UserName", 2, A::aftString, 40},
                             {"Note", 3, A::aftString, 255},
                             {"URL", 4, A::aftString, 255},
                             {"Password", 5, A::aftString, 40},
                             {"Category", 6, A::aftString, 2}});
}

// A string takes its declared size plus one byte, and six fields need one bitmap byte: 1 + 256 +
// 41 + 256 + 256 + 41 + 3 = 854. The second field therefore starts at 1 + 256 = 257.
TEST(RecordLayoutTest, ProgramTablesHaveTheirRecordSizesAndSlots) {
    TABSRecordLayout passwords = passwordsLayout();
    TABSRecordLayout categories({{"Label", 1, TABSAdvancedFieldType::aftString, 25},
                                 {"Code", 2, TABSAdvancedFieldType::aftString, 2}});
    EXPECT_EQ(passwords.recordSize(), 854u);
    EXPECT_EQ(passwords.field(1).offset, 257u);
    EXPECT_EQ(passwords.field(5).offset, 851u);
    EXPECT_EQ(categories.recordSize(), 30u);
    EXPECT_EQ(slotsPerPage(4056, passwords.recordSize()), 4u);
    // By size alone 135 records of 30 bytes, 4050 in all, would fit into 4056. The expected 134
    // shows that a page needs room for more than the records themselves.
    EXPECT_EQ(slotsPerPage(4056, categories.recordSize()), 134u);
}

TEST(RecordLayoutTest, TypesTakeTheirSizesWithoutGaps) {
    using A = TABSAdvancedFieldType;
    // Where a declared size counts, one more unit is added: 10 characters take 11 bytes, 10 wide
    // ones 22, and 16 bytes take 17. The other types ignore it, so their cases declare 0.
    struct Case {
        A type;
        uint32_t declared;
        uint32_t bytes;
    } cases[] = {{A::aftChar, 10, 11},    {A::aftWideString, 10, 22}, {A::aftShortint, 0, 1},
                 {A::aftByte, 0, 1},      {A::aftSmallint, 0, 2},     {A::aftBoolean, 0, 2},
                 {A::aftWord, 0, 2},      {A::aftInteger, 0, 4},      {A::aftAutoInc, 0, 4},
                 {A::aftCardinal, 0, 4},  {A::aftSingle, 0, 4},       {A::aftDate, 0, 4},
                 {A::aftTime, 0, 4},      {A::aftLargeint, 0, 8},     {A::aftDouble, 0, 8},
                 {A::aftDateTime, 0, 8},  {A::aftCurrency, 0, 8},     {A::aftTimeStamp, 0, 8},
                 {A::aftExtended, 0, 10}, {A::aftBytes, 16, 17},      {A::aftVarBytes, 16, 17}};
    std::vector<TABSFieldDef> fields;
    for (const auto& c : cases)
        fields.push_back({"F" + std::to_string(fields.size()), 0, c.type, c.declared});
    TABSRecordLayout layout(fields);
    // The running sum leaves no room for alignment: the char field is at 3, the wide string at 14,
    // and the 8-byte aftLargeint ends up at 68. Values must be copied in and out, not read through
    // a typed pointer.
    uint32_t offset = 3; // 21 fields: 3 bytes of null bitmap
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(layout.field(static_cast<int>(i)).recordSize, cases[i].bytes) << i;
        EXPECT_EQ(layout.field(static_cast<int>(i)).offset, offset) << i;
        offset += cases[i].bytes;
    }
    EXPECT_EQ(layout.recordSize(), offset);
}

TEST(RecordLayoutTest, StringsFillTheFieldAndEmptyTextIsNull) {
    TABSRecordLayout layout = passwordsLayout();
    auto record = layout.newRecord();
    std::string site(255, 'x');
    layout.setString(record.data(), 0, site);
    layout.setString(record.data(), 2, "");
    layout.setString(record.data(), 5, "12345"); // cut at the declared size
    EXPECT_EQ(layout.getString(record.data(), 0), site);
    EXPECT_EQ(record[1 + 255], 0); // the terminator ends the field's 256 bytes
    EXPECT_TRUE(layout.isNull(record.data(), 2));
    EXPECT_EQ(layout.getString(record.data(), 2), std::nullopt);
    EXPECT_EQ(layout.getString(record.data(), 5), "12");
    // Bit i stands for field i, counted from the lowest, and a set bit means null. UserName, URL
    // and Password were never written, so a new record starts with its fields null.
    EXPECT_EQ(record[0], 0b011110); // UserName, Note, URL, Password null; Site, Category set
    layout.setString(record.data(), 0, "ab");
    EXPECT_EQ(record[1 + 2], 0); // old text does not survive behind a shorter one
    EXPECT_EQ(layout.getString(record.data(), 0), "ab");
    // The explicit length is needed to get the NUL into the std::string; built from the literal
    // alone it would end before it.
    layout.setString(record.data(), 0, std::string("a\0b", 3)); // a text ends at a NUL
    EXPECT_EQ(layout.getString(record.data(), 0), "a");
    // With the NUL in front nothing is left of the text, so this counts as empty and becomes null.
    layout.setString(record.data(), 0, std::string("\0b", 2));
    EXPECT_TRUE(layout.isNull(record.data(), 0));
}

TEST(RecordLayoutTest, FixedSizeValuesRoundTripAndNullsKeepNoBytes) {
    TABSRecordLayout layout({{"N", 0, TABSAdvancedFieldType::aftInteger, 0},
                             {"D", 0, TABSAdvancedFieldType::aftDouble, 0}});
    auto record = layout.newRecord();
    int32_t n = -7;
    double d = 2.5;
    layout.setField(record.data(), 0, &n);
    layout.setField(record.data(), 1, &d);
    int32_t nOut = 0;
    double dOut = 0;
    ASSERT_TRUE(layout.getField(record.data(), 0, &nOut));
    ASSERT_TRUE(layout.getField(record.data(), 1, &dOut));
    EXPECT_EQ(nOut, -7);
    EXPECT_EQ(dOut, 2.5);
    layout.setField(record.data(), 0, nullptr);
    EXPECT_FALSE(layout.getField(record.data(), 0, &nOut));
    // N begins right after the single bitmap byte. Setting null must clear the value's four bytes
    // as well as mark the field.
    EXPECT_EQ(std::memcmp(record.data() + 1, "\0\0\0\0", 4), 0);
}

TEST(RecordLayoutTest, RefusesBadFieldNumbersBlobsAndRecordsTooLarge) {
    TABSRecordLayout layout = passwordsLayout();
    auto record = layout.newRecord();
    try {
        // Field numbers start at 0, so with six fields 6 is the first one out of range.
        layout.getString(record.data(), 6);
        FAIL();
    } catch (const EABSException& e) {
        EXPECT_EQ(e.Text(), "Invalid field number - FieldNo = 6, FieldCount = 6");
    }
    EXPECT_THROW(TABSRecordLayout({{"B", 0, TABSAdvancedFieldType::aftMemo, 0}}), EABSException);
    try {
        // The limit lies between 4054 and 4055 bytes on a page of 4056, so a single record cannot
        // use the page to its last byte.
        checkRecordFitsPage(4056, 4055);
        FAIL();
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), 20174u);
    }
    EXPECT_NO_THROW(checkRecordFitsPage(4056, 4054));
}

} // namespace
} // namespace korvane::engine
