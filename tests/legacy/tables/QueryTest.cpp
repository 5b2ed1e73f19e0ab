// The two statements the conversion runs, and what else the query refuses.
#include "LegacyTableFixture.h"
#include "legacy/tables/LegacyTableError.h"

namespace korvane::legacy::test {
namespace {

class QueryTest : public LegacyTableTest {
protected:
    // A fresh query per statement, so nothing carries over from one that failed.
    void run(const std::string& sql) {
        TLegacyQuery query;
        query.SetDatabaseName("Data");
        query.SetSQL(sql);
        query.ExecSQL();
        query.Close();
    }
    // Returns "ran" when nothing was thrown, so a statement that is wrongly accepted shows up as a
    // mismatch with the expected message.
    std::string error(const std::string& sql) {
        try {
            run(sql);
        } catch (const ELegacyTableError& e) {
            return e.Message();
        }
        return "ran";
    }
};

TEST_F(QueryTest, UpdateSetsTheFieldOfEveryRecord) {
    auto fields = kOlderPasswordFields;
    fields.push_back({"Category", ftString, 2});
    createTable("Passwords", fields);
    // One record has a category and the other leaves it NULL; the update must set both.
    insertRows("Passwords", {row({"b", "", "", "", "", "03"}), row({"a"})});
    // Taken before the update, so the later check measures the update alone: two records changed,
    // two steps.
    const std::int32_t state = intAt("Passwords.dat", 280);

    run("Update Passwords set Category = '00'");
    std::vector<Row> rows = readRows("Passwords", "Site");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "a");
    EXPECT_EQ(rows[0][5], "00");
    EXPECT_EQ(rows[1][5], "00");
    db.Close();
    // Table and index must end with the same state, since an index whose state differs is treated
    // as stale at the next open.
    EXPECT_EQ(intAt("Passwords.dat", 280), state + 2);
    EXPECT_EQ(intAt("Passwords.idx", 0), state + 2);
}

TEST_F(QueryTest, InsertAddsOneRecordUnderTheUniqueKeyRule) {
    createTable("Categories", {{"Label", ftString, 25}, {"Code", ftString, 2}}, std::nullopt);
    TLegacyTable table;
    bind(table, "Categories");
    // The key is on Code, the second field, so the index that createTable puts on the first field
    // would not do.
    table.AddIndex("Code_ndx", "Code", ixPrimary);

    // The fields are listed in the reverse of the table's order, so values must be matched by
    // name: '00' goes to Code and 'None' to Label.
    run("Insert into Categories (Code, Label) values ('00', 'None')");
    EXPECT_EQ(readRows("Categories", "Code"), std::vector<Row>{row({"None", "00"})});
    EXPECT_EQ(error("Insert into Categories (Code, Label) values ('00', 'Other')"),
              "TLegacyDataSet.InternalAddRecord - key violation.\nTable name = \"Categories\".\n"
              "Unique index name = \"Code_ndx\".");
    // Without a field list the values follow the table's order. The doubled quote stands for one,
    // and the NULL code sorts before "00" in the next check, which also shows that the refused
    // 'Other' left no record.
    run("INSERT INTO Categories VALUES ('It''s', NULL)");
    EXPECT_EQ(readRows("Categories", "Code"),
              (std::vector<Row>{row({"It's", std::nullopt}), row({"None", "00"})}));
}

TEST_F(QueryTest, OtherStatementsAreRefusedBeforeAnythingChanges) {
    createTable("Categories", {{"Label", ftString, 25}, {"Code", ftString, 2}});
    // A copy, not a reference, so it keeps the bytes from before the statements.
    const auto dat = bytes("Categories.dat");
    struct Case {
        const char* sql;
        const char* message;
    };
    // The cases fail at different stages: the verb, text after a complete statement, an unknown
    // field, one field against two values, and a table that does not exist.
    const Case cases[] = {
        {"Delete from Categories", "TLegacyQuery.ExecSQL - expected UPDATE or INSERT near "
                                   "\"Delete\"."},
        {"Update Categories set Code = '01' where Label = 'x'",
         "TLegacyQuery.ExecSQL - expected the end of the statement near \"where\"."},
        {"Update Categories set Colour = '01'",
         "TLegacyQuery.ExecSQL - field \"Colour\" not found."},
        {"Insert into Categories (Code) values ('1', '2')",
         "TLegacyQuery.ExecSQL - the numbers of fields and values differ."},
        {"Insert into Nowhere values ('1')",
         "TLegacyDataset.OpenTable - table \"Nowhere\" does not exist."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error(c.sql), c.message);
    }
    EXPECT_EQ(bytes("Categories.dat"), dat);
}

} // namespace
} // namespace korvane::legacy::test
