// Tables in a real container file on disk.
#include "legacy/tables/ContainerFiles.h"

#include "legacy/tables/LegacyTableError.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyQuery.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/Collation.h"
#include "platform/os/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::legacy {
namespace {

using enum TLegacyFieldType;

// Uses a real file for its tables, and goes through one store for all databases a test makes.
class ContainerFilesTest : public ::testing::Test {
protected:
    ContainerFilesTest() { setCollationLocale("en_US"); }

    // Returns a database that is set up but not opened, so a wrong password shows up later. All of
    // them are named "Data", and the tests release one before they make the next.
    std::unique_ptr<TLegacyDatabase> database(const std::string& password) {
        auto db = std::make_unique<TLegacyDatabase>(store);
        db->SetDatabaseName("Data");
        db->SetDatabaseFileName(dir.file("Data.edb"));
        db->SetPassword(password);
        return db;
    }

    // Tables find their database by name, so a database called "Data" must exist by the time the
    // table is used.
    static void bind(TLegacyTable& table, const std::string& name) {
        table.SetDatabaseName("Data");
        table.SetTableName(name);
    }

    // An older "Passwords" table without Category, with the sites given.
    void makeOlderFile(const std::vector<std::string>& sites) {
        // Declared before the table, so the table is destroyed first. Both are gone on return,
        // which leaves the file closed for the caller.
        auto db = database("master");
        TLegacyTable table;
        bind(table, "Passwords");
        table.FieldDefs() = {{"Site", ftString, 255},
                             {"UserName", ftString, 40},
                             {"Note", ftString, 255},
                             {"URL", ftString, 255},
                             {"Password", ftString, 40}};
        table.CreateTable();
        table.AddIndex("Site_ndx", "Site", ixPrimary);
        table.Open();
        for (const auto& site : sites) {
            table.Insert();
            table.FieldByName("Site").SetAsString(site);
            // Ties the password to its site, so that fields mixed up between records can be
            // noticed later. The other three fields are left unset.
            table.FieldByName("Password").SetAsString("pw " + site);
            table.Post();
        }
    }

    // Declared before the store, so the directory outlives it when the fixture is destroyed.
    test::TempDir dir;
    std::shared_ptr<SingleFileContainerStore> store = std::make_shared<SingleFileContainerStore>();
};

TEST_F(ContainerFilesTest, OlderFileIsUpgradedInPlaceAndReadBackUnderItsPassword) {
    // The sites are given out of order, so the sorted result at the end must come from the index.
    makeOlderFile({"zeta.org", "Alpha.com", "beta.net"});
    {
        auto db = database("master");
        TLegacyTable older;
        bind(older, "Passwords");
        older.SetIndexFieldNames("Site");
        older.Open();
        // The table is closed again before its structure is changed.
        older.Close();
        older.RestructureFieldDefs().push_back({"Category", ftString, 2});
        older.RestructureTable();
        TLegacyQuery query;
        query.SetDatabaseName("Data");
        // The rows existed before the column did, so they need this update to get the "00" checked
        // below.
        query.SetSQL("Update Passwords set Category = '00'");
        query.ExecSQL();

        TLegacyTable categories;
        bind(categories, "Categories");
        EXPECT_FALSE(categories.Exists());
        categories.AddField({"Label", ftString, 25});
        categories.AddField({"Code", ftString, 2});
        categories.CreateTable();
        categories.AddIndex("Code_ndx", "Code", ixPrimary);
        // The columns are named in the opposite order to the fields, so values must be matched by
        // name and not by position.
        query.SetSQL("Insert into Categories (Code, Label) values ('00', 'None')");
        query.ExecSQL();
    }

    // Differs from the real password only in the case of one letter.
    auto wrong = database("Master");
    try {
        wrong->Open();
        // Reached only if Open did not throw, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const ELegacyTableError& e) {
        EXPECT_EQ(e.Message(), "TLegacyDatabase.Open - Invalid password or corrupted database "
                               "file.");
    }
    // Releases the name "Data" before another database takes it.
    wrong.reset();

    auto db = database("master");
    TLegacyTable passwords;
    bind(passwords, "Passwords");
    passwords.SetIndexFieldNames("Site");
    passwords.Open();
    std::vector<std::string> visited;
    for (passwords.First(); !passwords.Eof(); passwords.Next()) {
        EXPECT_EQ(passwords.FieldByName("Password").AsString(),
                  "pw " + passwords.FieldByName("Site").AsString());
        visited.push_back(passwords.FieldByName("Site").AsString() + "/" +
                          passwords.FieldByName("Category").AsString());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"Alpha.com/00", "beta.net/00", "zeta.org/00"}));
    EXPECT_EQ(db->Password(), "master");
    // Passwords and Categories have one .dat file each, so the restructuring has left no extra one
    // behind.
    EXPECT_EQ(db->Files().list(".dat").size(), 2u);

    TLegacyTable categories;
    bind(categories, "Categories");
    categories.SetIndexFieldNames("Code");
    categories.Open();
    EXPECT_EQ(categories.RecordCount(), 1);
    EXPECT_EQ(categories.FieldByName("Label").AsString(), "None");
}

TEST_F(ContainerFilesTest, ReadOnlyFileIsReadButNotChanged) {
    makeOlderFile({"a.com"});
    // The mark is set after the helper has closed the file, since building the table needs write
    // access.
    setReadOnly(dir.file("Data.edb"), true);
    auto db = database("master");
    TLegacyTable table;
    bind(table, "Passwords");
    table.SetIndexFieldNames("Site");
    table.Open();
    EXPECT_EQ(table.FieldByName("Site").AsString(), "a.com");
    // Editing in memory is allowed; the refusal comes when Post tries to store the record.
    table.Edit();
    table.FieldByName("Site").SetAsString("b.com");
    EXPECT_THROW(table.Post(), ELegacyTableError);
    table.Close();
    // Describing the new field changes nothing yet, so only RestructureTable is expected to throw.
    table.RestructureFieldDefs().push_back({"Category", ftString, 2});
    EXPECT_THROW(table.RestructureTable(), ELegacyTableError);
    // Reopening reads the record again, showing that neither failed change reached the table.
    table.Open();
    EXPECT_EQ(table.FieldByName("Site").AsString(), "a.com");
}

} // namespace
} // namespace korvane::legacy
