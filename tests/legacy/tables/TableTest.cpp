// Tables written and read through the components: values, index orders, changes, errors.
#include "LegacyTableFixture.h"
#include "legacy/tables/LegacyTableError.h"

namespace korvane::legacy::test {
namespace {

// Adds two helpers to the shared fixture: column() reduces a table to the text of its first field
// in a given order, and openError() turns a refused Open into the message to compare, checking on
// the way that the table stayed inactive.
class TableTest : public LegacyTableTest {
protected:
    std::vector<std::string> column(const std::string& table, const std::string& order) {
        std::vector<std::string> values;
        for (const Row& r : readRows(table, order)) {
            // NULL gets a visible marker, since as empty text it could not be told from a stored
            // empty string.
            values.push_back(r[0].value_or("<null>"));
        }
        return values;
    }

    std::string openError(TLegacyTable& table) {
        try {
            table.Open();
        } catch (const ELegacyTableError& e) {
            EXPECT_FALSE(table.Active());
            return e.Message();
        }
        // Matches none of the expected messages, so an Open that wrongly succeeds shows up in the
        // comparison.
        return "opened";
    }
};

struct TypeCase {
    TLegacyFieldDef field;
    std::vector<std::string> inserted;
    std::vector<std::string> inIndexOrder;
};

TEST_F(TableTest, ValuesOfEveryTypeComeBackInIndexOrderAfterReopening) {
    // The inserted lists are out of order, so insertion order cannot pass for index order. Text
    // order would not do for numbers: as text "12" comes before "5" and "10" before "2.5". In the
    // string cases "Äpfel" sorts as if it began with a, before "apple" and after "alpha", whereas
    // byte order would put it last.
    const TypeCase cases[] = {
        {{"F", ftString, 10},
         {"pear", "apple", "Banana", "Äpfel"},
         {"Äpfel", "apple", "Banana", "pear"}},
        {{"F", ftSmallint}, {"5", "-3", "12"}, {"-3", "5", "12"}},
        {{"F", ftInteger}, {"100000", "-7", "0"}, {"-7", "0", "100000"}},
        {{"F", ftWord}, {"65535", "1", "300"}, {"1", "300", "65535"}},
        {{"F", ftBoolean}, {"True", "False"}, {"False", "True"}},
        {{"F", ftFloat}, {"2.5", "-1.25", "10"}, {"-1.25", "2.5", "10"}},
        {{"F", ftCurrency}, {"1.5", "0.25"}, {"0.25", "1.5"}},
        {{"F", ftLargeint}, {"9000000000", "-1", "42"}, {"-1", "42", "9000000000"}},
        {{"F", ftDate}, {"2020-02-29", "1999-12-31"}, {"1999-12-31", "2020-02-29"}},
        {{"F", ftTime}, {"23:59:59", "00:00:01"}, {"00:00:01", "23:59:59"}},
        {{"F", ftDateTime},
         {"2021-05-06 07:08:09", "1899-12-30 00:00:00"},
         {"1899-12-30 00:00:00", "2021-05-06 07:08:09"}},
        {{"F", ftWideString, 12}, {"zeta", "Äpfel", "alpha"}, {"alpha", "Äpfel", "zeta"}},
        {{"F", ftBytes, 4}, {"abcd", "abca"}, {"abca", "abcd"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "T" + std::to_string(n++);
        // G is left unset in the rows below, to show that a field without a value reads back as
        // NULL.
        createTable(name, {c.field, {"G", ftInteger}}, ixUnique);
        std::vector<Row> rows;
        for (const auto& value : c.inserted) {
            rows.push_back(row({value}));
        }
        insertRows(name, rows);
        EXPECT_EQ(column(name, "F"), c.inIndexOrder) << name;
        // After the close the same order has to come from what was stored.
        db.Close();
        EXPECT_EQ(column(name, "F"), c.inIndexOrder) << name;
        EXPECT_EQ(readRows(name)[0][1], std::nullopt) << name;
    }
}

// Each pass builds one index over the same four rows, inserted as b, A, a, C, and walks it. With
// no options a comes before A although A was inserted first; when case is ignored the two are
// equal and A leads by insertion.
TEST_F(TableTest, IndexOptionsOrderTextByCaseAndDirection) {
    struct Case {
        std::uint8_t options;
        std::vector<std::string> visited; // equal keys keep their insertion order
    };
    // The two descending cases list the same words for different reasons. With case, the ascending
    // a, A is turned round; without case the two are equal keys, and equal keys are not turned
    // round.
    const Case cases[] = {
        {0, {"a", "A", "b", "C"}},
        {ixCaseInsensitive, {"A", "a", "b", "C"}},
        {ixDescending, {"C", "b", "A", "a"}},
        {ixDescending | ixCaseInsensitive, {"C", "b", "A", "a"}},
    };
    createTable("Words", {{"Word", ftString, 5}}, std::nullopt);
    insertRows("Words", {row({"b"}), row({"A"}), row({"a"}), row({"C"})});
    int n = 0;
    for (const auto& c : cases) {
        TLegacyTable table;
        bind(table, "Words");
        table.AddIndex("Word_ndx" + std::to_string(n++), "Word", c.options);
        table.SetIndexFieldNames("Word");
        table.Open();
        std::vector<std::string> visited;
        for (table.First(); !table.Eof(); table.Next()) {
            visited.push_back(table.Fields(0).AsString());
        }
        EXPECT_EQ(visited, c.visited) << int(c.options);
        table.Close();
        // The first index on the field decides which order is visited: drop it.
        db.Close();
        files->remove("Words.idx");
    }
    TLegacyTable table;
    bind(table, "Words");
    // Ignoring case, A and a are one key, so a unique index cannot be built over these rows. With
    // case they differ, and the second call must succeed under the name the refused one used.
    EXPECT_THROW(table.AddIndex("Unique_ndx", "Word", ixUnique | ixCaseInsensitive),
                 ELegacyTableError);
    table.AddIndex("Unique_ndx", "Word", ixUnique);
}

TEST_F(TableTest, VisibleRowIdColumnCarriesTheSequence) {
    // A sequence name long enough to put text at offset 40, where short headers keep the
    // version: the file must still be read in the long layout.
    const std::string rowId = "RecordNumberOfEachRowInThisTable_0123456789";
    createTable("Numbered", {{"Name", ftString, 20}, {rowId, ftAutoInc}});
    insertRows("Numbered", {row({"x"}), row({"y"})});
    db.Close();
    EXPECT_EQ(bytes("Numbered.dat")[276], 240);
    EXPECT_EQ(readRows("Numbered", "Name"), (std::vector<Row>{row({"x", "1"}), row({"y", "2"})}));
}

// A key that exists is posted in two ways from the row a.com: as a new record, and by renaming
// a.com itself to b.com. The message starts with a different method name for each, so the prefix
// is part of the case.
TEST_F(TableTest, KeyViolationsNameTheTableAndTheIndex) {
    createTable("Passwords", kOlderPasswordFields);
    insertRows("Passwords", {row({"a.com"}), row({"b.com"})});
    TLegacyTable table;
    bind(table, "Passwords");
    table.SetIndexFieldNames("Site");
    table.Open();

    struct Case {
        bool insert;
        const char* prefix;
    };
    for (const Case c : {Case{true, "TLegacyDataSet.InternalAddRecord"},
                         Case{false, "TLegacyDataSet.InternalPost"}}) {
        table.First();
        if (c.insert) {
            table.Insert();
        } else {
            table.Edit();
        }
        table.FieldByName("Site").SetAsString("b.com");
        try {
            table.Post();
            ADD_FAILURE() << c.prefix;
        } catch (const ELegacyTableError& e) {
            EXPECT_EQ(e.Message(), std::string(c.prefix) +
                                       " - key violation.\nTable name = \"Passwords\".\n"
                                       "Unique index name = \"Site_ndx\".");
        }
        // Drops the refused record, so the next pass can start again from the first row and the
        // stored rows stay as they were.
        table.Cancel();
    }
    table.Close();
    EXPECT_EQ(column("Passwords", "Site"), (std::vector<std::string>{"a.com", "b.com"}));
}

TEST_F(TableTest, EditsAndDeletesKeepTheOrderSortedAndTheFileDense) {
    createTable("Passwords", kOlderPasswordFields);
    insertRows("Passwords", {row({"a"}), row({"b"}), row({"c"}), row({"d"})});
    TLegacyTable table;
    bind(table, "Passwords");
    table.SetIndexFieldNames("Site");
    table.Open();
    table.Next(); // "b", slot 1
    table.Delete();
    // After a delete the cursor stands on the next row in index order.
    EXPECT_EQ(table.FieldByName("Site").AsString(), "c");
    table.Edit();
    table.FieldByName("Site").SetAsString("0");
    table.Post();
    table.Close();

    // The data file is a header followed by records of 882 bytes. With five fields the header
    // takes 284 + 5 * 267 = 1619 bytes, so slot 1 starts at 2501 and three records end at 4265.
    const std::size_t H = 284 + 5 * 267;
    EXPECT_EQ(bytes("Passwords.dat").size(), H + std::size_t{3} * 882);
    // The last record, d, has filled the slot that b left, so the file has no gap. Site lies at
    // the start of a record and ends with a zero byte, so it can be read as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes("Passwords.dat")[H + 882])), "d");
    // Four inserts, one delete and one edit make 6 changes, and the data file and the index file
    // must hold the same number.
    EXPECT_EQ(intAt("Passwords.dat", 280), 6);
    EXPECT_EQ(intAt("Passwords.idx", 0), 6);
    EXPECT_EQ(column("Passwords", "Site"), (std::vector<std::string>{"0", "a", "d"}));
    db.Close();
    EXPECT_EQ(column("Passwords", "Site"), (std::vector<std::string>{"0", "a", "d"}));
}

TEST_F(TableTest, OpenFailuresLeaveTheTableClosed) {
    createTable("Passwords", kOlderPasswordFields);
    insertRows("Passwords", {row({"a"})});
    TLegacyTable missing;
    bind(missing, "Nope");
    EXPECT_EQ(openError(missing), "TLegacyDataset.OpenTable - table \"Nope\" does not exist.");

    TLegacyTable noIndex;
    bind(noIndex, "Passwords");
    noIndex.SetIndexFieldNames("UserName");
    EXPECT_EQ(openError(noIndex), "Index for fields \"UserName\" does not exist.");

    TLegacyTable newerLayout;
    bind(newerLayout, "Passwords");
    newerLayout.AddField({"Site", ftString, 255});
    // This field is declared before Category and is not in the table either, yet the message names
    // Category: calculated fields are not looked up.
    newerLayout.AddCalculatedField({"PasswordDisplay", ftString, 16});
    newerLayout.AddField({"Category", ftString, 2});
    EXPECT_EQ(openError(newerLayout), "TLegacyDataset.OpenTable - field \"Category\" not found.");
    EXPECT_FALSE(db.TableInUse("Passwords"));

    // This case comes last because it changes the stored header, which the earlier ones need
    // intact.
    bytes("Passwords.dat")[278] = 1; // records encrypted under a table password
    TLegacyTable encrypted;
    bind(encrypted, "Passwords");
    EXPECT_EQ(openError(encrypted), "TLegacyDataset.OpenTable - no password specified.");
}

TEST_F(TableTest, PersistentFieldsBindByNameAndCalculatedOnesStayNull) {
    createTable("Passwords", kOlderPasswordFields);
    insertRows("Passwords", {row({"a", "u", "n", "l", "p"})});
    TLegacyTable table;
    bind(table, "Passwords");
    // The added fields decide what is visible and in which order. "password" finds Password
    // whatever the case, so field 0 is the table's fifth column, with "p", and field 2 is its
    // first, with "a".
    table.AddField({"password", ftString, 40});
    table.AddCalculatedField({"PasswordDisplay", ftString, 16});
    table.AddField({"Site", ftString, 255});
    table.Open();
    ASSERT_EQ(table.FieldCount(), 3);
    EXPECT_EQ(table.Fields(0).AsString(), "p");
    EXPECT_TRUE(table.Fields(1).IsNull());
    EXPECT_EQ(table.Fields(2).AsString(), "a");
}

TEST_F(TableTest, CreateTableRefusesBadDefinitions) {
    struct Case {
        TLegacyFieldDef field;
        const char* message;
    };
    const Case cases[] = {
        {{"F", ftUnknown}, "Error in TLegacyDataManager.CreateTable - Unsupported DB type!"},
        {{"F", ftString, 0}, "Error in TLegacyDataManager.CreateTable - illegal string size !"},
        {{"F", ftWideString, 0},
         "Error in TLegacyDataManager.CreateTable - illegal wide string size !"},
        {{"F", ftBytes, 0}, "Error in TLegacyDataManager.CreateTable - illegal ftBytes size !"},
    };
    for (const auto& c : cases) {
        TLegacyTable table;
        bind(table, "Bad");
        table.FieldDefs() = {c.field};
        try {
            table.CreateTable();
            ADD_FAILURE() << c.message;
        } catch (const ELegacyTableError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }

    createTable("Passwords", kOlderPasswordFields);
    TLegacyTable open;
    bind(open, "Passwords");
    open.Open();
    try {
        open.CreateTable();
        ADD_FAILURE();
    } catch (const ELegacyTableError& e) {
        EXPECT_EQ(e.Message(), "TLegacyDataSet.InternalCreateTable - Cannot perform this "
                               "operation on an open DataSet.");
    }
}

TEST_F(TableTest, CreateTableAddsPersistentFieldsAndReplacesAnExistingTable) {
    createTable("Categories", kOlderPasswordFields);
    insertRows("Categories", {row({"x"})});
    TLegacyTable table;
    bind(table, "Categories");
    // No FieldDefs are set, so CreateTable takes the definitions from the added fields. Shown is
    // calculated and left out, which makes Code the second of two stored fields.
    table.AddField({"Label", ftString, 25});
    table.AddCalculatedField({"Shown", ftString, 5});
    table.AddField({"Code", ftString, 2});
    table.CreateTable();
    table.Open();
    EXPECT_EQ(table.RecordCount(), 0);
    ASSERT_EQ(table.RestructureFieldDefs().size(), 2u);
    EXPECT_EQ(table.RestructureFieldDefs()[1].Name, "Code");
    EXPECT_EQ(table.RestructureFieldDefs()[1].Size, 2);
}

TEST_F(TableTest, ReadOnlyContainerReadsButRefusesChanges) {
    createTable("Passwords", kOlderPasswordFields);
    insertRows("Passwords", {row({"a"})});
    db.Close();
    files->setReadOnly(true);
    TLegacyTable table;
    bind(table, "Passwords");
    table.SetIndexFieldNames("Site");
    table.Open();
    EXPECT_EQ(table.FieldByName("Site").AsString(), "a");
    table.Insert();
    table.FieldByName("Site").SetAsString("b");
    // Insert and the field assignment only change the pending record; the write comes with Post,
    // so that is where the refusal is expected.
    EXPECT_THROW(table.Post(), ELegacyTableError);
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 1);
}

} // namespace
} // namespace korvane::legacy::test
