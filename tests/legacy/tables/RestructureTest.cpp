// Restructuring a table: the copy, the backup name and the way back after a failure.
#include "LegacyTableFixture.h"
#include "legacy/tables/LegacyTableError.h"

namespace korvane::legacy::test {
namespace {

class RestructureTest : public LegacyTableTest {
protected:
    // The inserts give c.com, b.com and a.com the row ids 1, 2 and 3. Ordered by Site the table
    // opens on a.com, so one step reaches b.com. Deleting it moves the last record, a.com, into
    // its slot, which leaves c.com then a.com in the file with ids 1 and 3.
    void SetUp() override {
        createTable("Passwords", kOlderPasswordFields, ixPrimary, true);
        insertRows("Passwords",
                   {row({"c.com", "carol", std::nullopt, "http://c", "pc"}),
                    row({"b.com", "bob", "gone"}), row({"a.com", "al", "note", "http://a", "pa"})});
        TLegacyTable table;
        bind(table, "Passwords");
        table.SetIndexFieldNames("Site");
        table.Open();
        table.Next(); // b.com
        table.Delete();
    }

    // Opens and closes the table, then restructures it with one more field.
    void restructureAdding(TLegacyTable& table, const TLegacyFieldDef& field) {
        // Opening loads the table's present fields into the restructure list, so the new field is
        // added to them instead of forming a table of its own. The table must be closed again,
        // because restructuring an open one is refused.
        table.Open();
        table.Close();
        table.RestructureFieldDefs().push_back(field);
        table.RestructureTable();
    }

    // The rows left after SetUp, in order of Site rather than of the file.
    std::vector<Row> before = {row({"a.com", "al", "note", "http://a", "pa"}),
                               row({"c.com", "carol", std::nullopt, "http://c", "pc"})};
};

TEST_F(RestructureTest, AddingAColumnKeepsEveryRowAndItsRowId) {
    TLegacyTable table;
    bind(table, "Passwords");
    std::vector<int> progress;
    table.OnProgress = [&](const std::string& name, int percent) {
        EXPECT_EQ(name, "Passwords");
        progress.push_back(percent);
    };
    restructureAdding(table, {"Category", ftString, 2});
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));

    std::vector<Row> expected = before;
    for (Row& r : expected) {
        r.push_back(std::nullopt);
    }
    EXPECT_EQ(readRows("Passwords", "Site"), expected);
    db.Close();
    const std::size_t H = 284 + 6 * 267;
    ASSERT_EQ(bytes("Passwords.dat").size(), H + std::size_t{2} * 885);
    EXPECT_EQ(intAt("Passwords.dat", 0), 3);       // the sequence goes on after the deleted row
    EXPECT_EQ(intAt("Passwords.dat", H + 853), 1); // c.com kept its row id
    EXPECT_EQ(intAt("Passwords.dat", H + 885 + 853), 3); // a.com, moved into b.com's slot
    EXPECT_EQ(intAt("Passwords.idx", 4), 1);             // "@" indexes dropped, Site_ndx kept
    EXPECT_TRUE(files->list("").size() == 2) << "only Passwords.dat and .idx remain";

    // The conversion then sets every category and reads the table in its last layout.
    TLegacyQuery query;
    query.SetDatabaseName("Data");
    query.SetSQL("Update Passwords set Category = '00'");
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 2);
    TLegacyTable last;
    bind(last, "Passwords");
    for (const auto& field : kOlderPasswordFields) {
        last.AddField(field);
    }
    last.AddField({"Category", ftString, 2});
    last.SetIndexFieldNames("Site");
    last.Open();
    for (last.First(); !last.Eof(); last.Next()) {
        EXPECT_EQ(last.FieldByName("Category").AsString(), "00");
    }
}

// Records the renames that pass through to the container.
class RenameLog : public ForwardingFiles {
public:
    using ForwardingFiles::ForwardingFiles;
    // Logged before the call is passed on, so a rename that fails would appear as well.
    bool rename(const std::string& from, const std::string& to) override {
        renames.push_back(from + ">" + to);
        return ForwardingFiles::rename(from, to);
    }
    std::vector<std::string> renames;
};

TEST_F(RestructureTest, BackupNameCountsUpWhileTakenAndGoesAway) {
    // Occupies the first backup name, which forces the restructure to try the next one, with 0
    // appended.
    createTable("Passwords_backup", {{"Old", ftString, 5}});
    db.Close();
    // The second database works on the same inner files through the log, under a name of its own.
    auto log = std::make_shared<RenameLog>(files);
    TLegacyDatabase logged(std::make_shared<FixedStore>(log));
    logged.SetDatabaseName("Logged");
    TLegacyTable table;
    table.SetDatabaseName("Logged");
    table.SetTableName("Passwords");
    restructureAdding(table, {"Category", ftString, 2});

    // The old files are renamed and nothing is renamed back, so the new table was created directly
    // under the original name.
    EXPECT_EQ(log->renames, (std::vector<std::string>{"Passwords.dat>Passwords_backup0.dat",
                                                      "Passwords.idx>Passwords_backup0.idx"}));
    // The backup is removed once the copy has succeeded, while the table that already held the
    // first backup name must survive.
    EXPECT_FALSE(files->exists("Passwords_backup0.dat"));
    EXPECT_TRUE(files->exists("Passwords_backup.dat"));
}

TEST_F(RestructureTest, FailuresGiveTheTableItsNameAndContentsBack) {
    struct Case {
        TLegacyFieldDef change;
        bool replacesSite;
        const char* message;
    };
    // The first case fails while the new table is being created, because a string of size 0 is
    // illegal. The second gets as far as copying rows: "c.com" has five characters and the new
    // Site takes three.
    const Case cases[] = {
        {{"Bad", ftString, 0},
         false,
         "Error in TLegacyDataset.RestructureTable - Error in TLegacyDataManager.CreateTable - "
         "illegal string size !"},
        {{"Site", ftString, 3},
         true,
         "Error in TLegacyDataset.RestructureTable - error while saving data. Restructure "
         "aborted. Value of field 'Site' is too long (3 characters at most)"},
    };
    // Closed first, so the copies below are taken from files that no open table is still using.
    db.Close();
    const auto dat = bytes("Passwords.dat");
    const auto idx = bytes("Passwords.idx");
    for (const auto& c : cases) {
        TLegacyTable table;
        bind(table, "Passwords");
        table.Open();
        table.Close();
        // Replacing the first entry changes Site in place; adding an entry instead leaves the five
        // old fields as they were.
        if (c.replacesSite) {
            table.RestructureFieldDefs()[0] = c.change;
        } else {
            table.RestructureFieldDefs().push_back(c.change);
        }
        try {
            table.RestructureTable();
            ADD_FAILURE() << c.message;
        } catch (const ELegacyTableError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // The comparison covers the whole files, so record order, row ids, state and automatic
        // indexes must come back too, not just the visible rows.
        EXPECT_EQ(bytes("Passwords.dat"), dat) << c.message;
        EXPECT_EQ(bytes("Passwords.idx"), idx) << c.message;
        // Neither a backup nor a half-written table may stay behind.
        EXPECT_EQ(files->list(".dat"), std::vector<std::string>{"Passwords.dat"});
        EXPECT_EQ(readRows("Passwords", "Site"), before);
        db.Close();
    }
}

// The other component stays open through both cases. Restructuring it fails because it is open
// itself; the first one is closed, but the table is in use by the other, which gives the "busy"
// message.
TEST_F(RestructureTest, OpenOrBusyTableIsRefused) {
    TLegacyTable table;
    bind(table, "Passwords");
    TLegacyTable other;
    bind(other, "Passwords");
    other.Open();
    struct Case {
        // A reference, so the case acts on the component declared above, in the state it has
        // there.
        TLegacyTable& restructured;
        const char* message;
    };
    const Case cases[] = {
        {other, "Error in TLegacyDataset.InternalRestructureTable - table is opened."},
        {table, "TLegacyDataSet.InternalRestructureTable - Table is busy, table Passwords"},
    };
    for (const auto& c : cases) {
        try {
            c.restructured.RestructureTable();
            ADD_FAILURE() << c.message;
        } catch (const ELegacyTableError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

} // namespace
} // namespace korvane::legacy::test
