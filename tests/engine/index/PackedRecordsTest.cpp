#include "engine/records/PackedRecords.h"

#include "platform/os/OutOfDumps.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace korvane::engine {
namespace {

struct Row {
    std::optional<std::string> name;
    std::optional<int32_t> number;
    std::optional<std::string> code;
};

// Records of different lengths, nulls among them, read back out of the order they were
// packed in: each field comes back with its own bytes, a text without its terminator.
TEST(PackedRecordsTest, RecordsGiveBackTheirFieldsInAnyOrder) {
    using A = TABSAdvancedFieldType;
    TABSRecordLayout layout({{"Name", 1, A::aftString, 8},
                             {"Number", 2, A::aftInteger, 0},
                             {"Code", 3, A::aftString, 2}});
    const Row rows[] = {{"abcdefgh", 7, "01"},
                        {"ab", std::nullopt, "2"},
                        {std::nullopt, 0, std::nullopt},
                        {"x", -1, "99"}};
    PackedRecords packed(layout);
    for (const Row& row : rows) {
        std::vector<uint8_t> record = layout.newRecord();
        if (row.name)
            layout.setString(record.data(), 0, *row.name);
        if (row.number)
            layout.setField(record.data(), 1, &*row.number);
        if (row.code)
            layout.setString(record.data(), 2, *row.code);
        packed.append(record.data());
    }
    // A damaged text that fills its slot without a terminator is kept whole, as read.
    std::vector<uint8_t> unterminated = layout.newRecord();
    layout.setString(unterminated.data(), 0, "abcdefgh");
    unterminated[layout.field(0).offset + 8] = 'i';
    packed.append(unterminated.data());
    ASSERT_EQ(packed.size(), 5u);

    auto bytesOf = [](int32_t n) {
        return std::string(reinterpret_cast<const char*>(&n), sizeof n);
    };
    // A visit asked to stop before a field gives none from there on.
    for (size_t i : {3, 0, 4, 2, 1}) {
        std::map<int, std::string> fields;
        packed.visitFields(packed.at(i), [&](int f, const uint8_t* bytes, uint32_t size) {
            fields[f] = std::string(reinterpret_cast<const char*>(bytes), size);
        });
        std::map<int, std::string> leading;
        packed.visitFields(
            packed.at(i),
            [&](int f, const uint8_t* bytes, uint32_t size) {
                leading[f] = std::string(reinterpret_cast<const char*>(bytes), size);
            },
            2);
        std::map<int, std::string> fieldsBefore2(fields.begin(), fields.lower_bound(2));
        EXPECT_EQ(leading, fieldsBefore2) << i;
        std::map<int, std::string> expected;
        if (i == 4) {
            expected[0] = "abcdefghi";
        } else {
            if (rows[i].name)
                expected[0] = *rows[i].name;
            if (rows[i].number)
                expected[1] = bytesOf(*rows[i].number);
            if (rows[i].code)
                expected[2] = *rows[i].code;
        }
        EXPECT_EQ(fields, expected) << i;
    }
}

// Deciphered records are packed into memory of the pool kept out of core dumps: once let go,
// their block is the next one that pool hands out, with none of their bytes left.
TEST(PackedRecordsTest, TheirMemoryGoesBackWipedToThePoolKeptOutOfDumps) {
    TABSRecordLayout layout({{"Password", 1, TABSAdvancedFieldType::aftString, 40}});
    constexpr size_t kBlock = size_t{64} * 1024;
    const uint8_t* start = nullptr;
    {
        PackedRecords packed(layout);
        std::vector<uint8_t> record = layout.newRecord();
        layout.setString(record.data(), 0, "correct horse battery staple");
        for (int i = 0; i < 100; ++i)
            packed.append(record.data());
        start = packed.at(0).start;
    }
    auto* again = static_cast<uint8_t*>(allocateOutOfDumps(kBlock));
    EXPECT_EQ(again, start);
    EXPECT_EQ(std::count(again, again + kBlock, 0), static_cast<std::ptrdiff_t>(kBlock));
    releaseOutOfDumps(again, kBlock);
}

} // namespace
} // namespace korvane::engine
