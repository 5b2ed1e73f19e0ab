#include "engine/records/PackedRecords.h"

#include <cstring>
#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

struct Row {
    std::optional<std::string> name; // a text filling its slot has no terminator
    std::optional<int32_t> number;
    std::optional<std::string> code;
};

// Records read back in another order than they were packed, into one buffer, so that a
// longer text or a value of an earlier record must not show through a later one.
TEST(PackedRecordsTest, RecordsComeBackWithTheirValuesInAnyOrder) {
    using A = TABSAdvancedFieldType;
    TABSRecordLayout layout({{"Name", 1, A::aftString, 8},
                             {"Number", 2, A::aftInteger, 0},
                             {"Code", 3, A::aftString, 2}});
    const Row rows[] = {{"abcdefgh", 7, "01"},
                        {"ab", std::nullopt, "2"},
                        {std::nullopt, 0, std::nullopt},
                        {"x", -1, "99"},
                        {"abcdefg", 5, "1"}};
    PackedRecords packed(layout);
    std::vector<uint8_t> record = layout.newRecord();
    for (const Row& row : rows) {
        record = layout.newRecord();
        if (row.name)
            layout.setString(record.data(), 0, *row.name);
        if (row.number)
            layout.setField(record.data(), 1, &*row.number);
        if (row.code)
            layout.setString(record.data(), 2, *row.code);
        if (row.name && row.name->size() == 8) // the slot's last byte too
            record[layout.field(0).offset + 8] = 'i';
        packed.append(record.data());
    }
    ASSERT_EQ(packed.size(), std::size(rows));

    std::vector<uint8_t> out = layout.newRecord();
    for (size_t i : {0, 3, 2, 1, 4, 0}) {
        packed.unpack(i, out.data());
        std::optional<std::string> name = rows[i].name;
        if (name && name->size() == 8)
            *name += 'i';
        EXPECT_EQ(layout.getString(out.data(), 0), name) << i;
        int32_t number = 0;
        EXPECT_EQ(layout.getField(out.data(), 1, &number), rows[i].number.has_value()) << i;
        if (rows[i].number)
            EXPECT_EQ(number, *rows[i].number) << i;
        EXPECT_EQ(layout.getString(out.data(), 2), rows[i].code) << i;
    }
}

} // namespace
} // namespace korvane::engine
