// Index files that are trusted, stale, damaged or missing.
#include "LegacyTableFixture.h"
#include "legacy/tables/LegacyTableError.h"

#include <functional>

namespace korvane::legacy::test {
namespace {

class IndexFileTest : public LegacyTableTest {
protected:
    // Records 0, 1 and 2 hold a, b and c, and the three inserts leave the state at 3. The database
    // is closed so that a test can change the files before the table is opened again.
    void SetUp() override {
        createTable("Passwords", kOlderPasswordFields);
        insertRows("Passwords", {row({"a", "3"}), row({"b", "2"}), row({"c", "1"})});
        db.Close();
    }
    // Site is dereferenced without a check, so no row may hold NULL there. An empty order reads
    // the table without an index.
    std::vector<std::string> sites(const std::string& order) {
        std::vector<std::string> values;
        for (const Row& r : readRows("Passwords", order)) {
            values.push_back(*r[0]);
        }
        return values;
    }
    // The Site_ndx order sits after the 16-byte header and the 269-byte definition.
    static constexpr std::size_t kOrder = 16 + 269;
};

TEST_F(IndexFileTest, OrdersAreTrustedOnlyWhenTheStateMatchesAndTheyAreWhole) {
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> change;
        std::vector<std::string> visited;
    };
    // Swaps the first and last record numbers, so 0, 1, 2 becomes 2, 1, 0. An ascending sort by
    // Site cannot give c, b, a, so that result shows the stored order was followed.
    auto reverse = [](std::vector<unsigned char>& idx) {
        writeLE<std::int32_t>(&idx[kOrder], 2);
        writeLE<std::int32_t>(&idx[kOrder + 8], 0);
    };
    // The true state is 3, so writing 2 makes the index stale. Three records allow the numbers 0
    // to 2: putting 1 first gives 1, 1, 2, which loses record 0, and the cut file keeps two of the
    // three numbers. These cases must fall back to ascending order.
    const Case cases[] = {
        {"matching state: the stored order is used", reverse, {"c", "b", "a"}},
        {"stale state",
         [&](auto& idx) {
             reverse(idx);
             writeLE<std::int32_t>(&idx[0], 2);
         },
         {"a", "b", "c"}},
        {"record number twice",
         [](auto& idx) { writeLE<std::int32_t>(&idx[kOrder], 1); },
         {"a", "b", "c"}},
        {"record number out of range",
         [](auto& idx) { writeLE<std::int32_t>(&idx[kOrder], 3); },
         {"a", "b", "c"}},
        {"orders cut short", [](auto& idx) { idx.resize(kOrder + 8); }, {"a", "b", "c"}},
    };
    const std::vector<unsigned char> original = bytes("Passwords.idx");
    for (const auto& c : cases) {
        std::vector<unsigned char> idx = original;
        c.change(idx);
        files->put("Passwords.idx", idx);
        EXPECT_EQ(sites("Site"), c.visited) << c.what;
        db.Close();
    }
}

TEST_F(IndexFileTest, LostDefinitionsAreRebuiltAndWrittenBack) {
    struct Case {
        const char* what;
        std::function<void(MemoryInnerFileSystem&)> change;
    };
    // Offset 276 follows the 16-byte header, the 256-byte name and the 4-byte field count, and
    // holds the number of the indexed field. The table has fields 0 to 4, so 5 refers to none of
    // them.
    const Case cases[] = {
        {"missing", [](auto& fs) { fs.remove("Passwords.idx"); }},
        {"shorter than its header", [](auto& fs) { fs.bytes("Passwords.idx").resize(10); }},
        {"no indexes", [](auto& fs) { writeLE<std::int32_t>(&fs.bytes("Passwords.idx")[4], 0); }},
        {"definition ends early", [](auto& fs) { fs.bytes("Passwords.idx").resize(100); }},
        {"field number out of range",
         [](auto& fs) { writeLE<std::int32_t>(&fs.bytes("Passwords.idx")[276], 5); }},
    };
    const std::vector<unsigned char> original = bytes("Passwords.idx");
    for (const auto& c : cases) {
        files->put("Passwords.idx", original);
        c.change(*files);
        // Reading without an index must work despite the damage. The same open leaves a new index
        // file of 16 bytes: a header with the table's state 3 and no definitions.
        EXPECT_EQ(sites(""), (std::vector<std::string>{"a", "b", "c"})) << c.what;
        db.Close();
        ASSERT_TRUE(files->exists("Passwords.idx")) << c.what;
        EXPECT_EQ(bytes("Passwords.idx").size(), 16u) << c.what;
        EXPECT_EQ(intAt("Passwords.idx", 0), 3) << c.what;
        try {
            // Site_ndx was added by hand and is gone with its definition, so asking for its order
            // has to fail.
            sites("Site");
            ADD_FAILURE() << c.what;
        } catch (const ELegacyTableError& e) {
            EXPECT_EQ(e.Message(), "Index for fields \"Site\" does not exist.");
        }
    }
}

TEST_F(IndexFileTest, AutomaticIndexesReturnWhenMoreThanOneWasRead) {
    // No index is added by hand here; the five fields yield the five automatic indexes counted
    // below.
    createTable("Auto", kOlderPasswordFields, std::nullopt, true);
    insertRows("Auto", {row({"x", "2"}), row({"y", "1"})});
    db.Close();
    const std::size_t secondDefinitionCount = 16 + 269 + 256;
    const std::size_t firstDefinitionCount = 16 + 256;
    // The order of the two cases matters. Damage to the second definition ends with five indexes
    // again, which the next case needs as its start, while damage to the first leaves none.
    for (const std::size_t damaged : {secondDefinitionCount, firstDefinitionCount}) {
        writeLE<std::int32_t>(&bytes("Auto.idx")[damaged], 0);
        const bool recreated = damaged == secondDefinitionCount;
        EXPECT_EQ(intAt("Auto.idx", 4), 5);
        TLegacyTable table;
        bind(table, "Auto");
        table.SetIndexFieldNames("UserName");
        if (recreated) {
            table.Open();
            // By UserName the row with "1" comes first, although it was inserted second.
            EXPECT_EQ(table.FieldByName("Site").AsString(), "y");
            table.Close();
            EXPECT_EQ(intAt("Auto.idx", 4), 5);
        } else {
            EXPECT_THROW(table.Open(), ELegacyTableError);
            EXPECT_EQ(intAt("Auto.idx", 4), 0);
        }
        db.Close();
    }
}

} // namespace
} // namespace korvane::legacy::test
