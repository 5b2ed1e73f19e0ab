// Opening, sharing and closing the database component.
#include "LegacyTableFixture.h"
#include "legacy/tables/LegacyTableError.h"

namespace korvane::legacy::test {
namespace {

class DatabaseTest : public LegacyTableTest {};

TEST_F(DatabaseTest, WrongPasswordGivesTheOpenMessage) {
    db.SetPassword("wrong");
    try {
        db.Open();
        ADD_FAILURE();
    } catch (const ELegacyTableError& e) {
        EXPECT_EQ(e.Message(), "TLegacyDatabase.Open - Invalid password or corrupted database "
                               "file.");
    }
    // A failed open must leave the database closed, not half connected.
    EXPECT_FALSE(db.Connected());
}

// The encrypted container keeps "secret" after opening, while the plain one drops whatever was
// given.
TEST_F(DatabaseTest, PasswordIsForgottenOnlyForUnencryptedContainers) {
    db.Open();
    EXPECT_EQ(db.Password(), "secret");
    db.Close();

    TLegacyDatabase plain(store);
    plain.SetDatabaseName("Plain");
    plain.SetDatabaseFileName("New.edb");
    plain.SetPassword("");
    EXPECT_FALSE(plain.Exists());
    // The container is added after the first check, so Exists must look again and not keep its
    // earlier answer.
    store->add("New.edb", "");
    plain.SetPassword("anything");
    plain.Open();
    EXPECT_TRUE(plain.Exists());
    EXPECT_EQ(plain.Password(), "");
}

// Both components work on one open table, which stays in use until the last of them closes.
TEST_F(DatabaseTest, ClosingTheDatabaseClosesItsTablesAndTablesShareOneOpenTable) {
    createTable("Passwords", kOlderPasswordFields);
    TLegacyTable first;
    bind(first, "Passwords");
    TLegacyTable second;
    bind(second, "Passwords");
    EXPECT_TRUE(first.Exists());
    first.Open();
    second.Open();
    first.Insert();
    first.FieldByName("Site").SetAsString("shared");
    first.Post();
    // Moving to the first record lets the second component pick up the row that the first one
    // posted.
    second.First();
    EXPECT_EQ(second.FieldByName("Site").AsString(), "shared");
    first.Close();
    // The second component still holds the table, so closing the first does not release it.
    EXPECT_TRUE(db.TableInUse("Passwords"));
    db.Close();
    EXPECT_FALSE(second.Active());
    EXPECT_FALSE(db.TableInUse("Passwords"));
}

TEST_F(DatabaseTest, TableOpenThroughAnotherDatabaseOfTheSameFileIsLocked) {
    createTable("Passwords", kOlderPasswordFields);
    TLegacyTable first;
    bind(first, "Passwords");
    first.Open();

    // Another database name over the same store and file, so the two compete for the same table
    // files.
    TLegacyDatabase other(store);
    other.SetDatabaseName("Other");
    other.SetDatabaseFileName("Data.edb");
    other.SetPassword("secret");
    TLegacyTable second;
    second.SetDatabaseName("Other");
    second.SetTableName("Passwords");
    try {
        second.Open();
        ADD_FAILURE();
    } catch (const ELegacyTableError& e) {
        EXPECT_EQ(e.Message(), "TLegacyDataset.OpenTable - table \"Passwords\" does not exist "
                               "or some files of table are missed or locked.");
    }
    // Once the first table is closed its files are free, and the same second table opens without
    // being set up again.
    first.Close();
    second.Open();
    EXPECT_TRUE(second.Active());
}

TEST_F(DatabaseTest, UnknownRowIdSettingShowsTheRowIdColumn) {
    createTable("Categories", {{"Label", ftString, 25}});
    insertRows("Categories", {row({"None"})});
    // The database is closed before the stored bytes are changed, so the next open has to read the
    // new value.
    db.Close();
    bytes("Categories.dat")[276] = 7;
    // The table was created with Label alone; the second value is the row id, 1 for the first row.
    EXPECT_EQ(readRows("Categories"), std::vector<Row>{row({"None", "1"})});
}

} // namespace
} // namespace korvane::legacy::test
