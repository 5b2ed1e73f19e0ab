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
    EXPECT_FALSE(db.Connected());
}

TEST_F(DatabaseTest, PasswordIsForgottenOnlyForUnencryptedContainers) {
    db.Open();
    EXPECT_EQ(db.Password(), "secret");
    db.Close();

    TLegacyDatabase plain(store);
    plain.SetDatabaseName("Plain");
    plain.SetDatabaseFileName("New.edb");
    plain.SetPassword("");
    EXPECT_FALSE(plain.Exists());
    store->add("New.edb", "");
    plain.SetPassword("anything");
    plain.Open();
    EXPECT_TRUE(plain.Exists());
    EXPECT_EQ(plain.Password(), "");
}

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
    second.First();
    EXPECT_EQ(second.FieldByName("Site").AsString(), "shared");
    first.Close();
    EXPECT_TRUE(db.TableInUse("Passwords"));
    db.Close();
    EXPECT_FALSE(second.Active());
    EXPECT_FALSE(db.TableInUse("Passwords"));
}

} // namespace
} // namespace korvane::legacy::test
