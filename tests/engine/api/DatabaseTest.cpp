/*
 * Takes a database file through its life by way of TABSDatabase: creating it, opening it with
 * right, wrong and handler-supplied passwords, changing the password, then renaming, truncating
 * and deleting it. The fixture's `database` has the alias ABSData and names path(), where no file
 * exists at first. CreateDatabase leaves the object closed, which the whole-file operations depend
 * on, so tests open and close explicitly around them. Where a result must come from the file and
 * not from memory, a second TABSDatabase with its own alias reads it back.
 */
#include "ApiFixture.h"
#include "engine/api/ABSSession.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/errors/NativeErrors.h"
#include "platform/db/DatabaseError.h"
#include "platform/os/Files.h"

#include <filesystem>
#include <fstream>

namespace korvane::engine::test {
namespace {

using DatabaseTest = ApiFixture;

TEST_F(DatabaseTest, DefaultsAreThoseOfTheComponent) {
    TABSDatabase fresh;
    EXPECT_EQ(fresh.CryptoAlgorithm(), TABSCryptoAlgorithm::craRijndael_128);
    EXPECT_EQ(fresh.PageSize(), 4096);
    EXPECT_EQ(fresh.PageCountInExtent(), 8);
    EXPECT_EQ(fresh.MaxConnections(), 500);
    EXPECT_EQ(fresh.SessionName(), "Default");
    EXPECT_EQ(fresh.CurrentVersion(), "7.20 ");
    EXPECT_FALSE(fresh.Exclusive() || fresh.MultiUser() || fresh.ReadOnly() || fresh.SilentMode());
    EXPECT_TRUE(fresh.KeepConnection());
    EXPECT_FALSE(fresh.Connected());
}

TEST_F(DatabaseTest, OpenPreconditionsRaiseThePlatformErrors) {
    TABSDatabase unnamed;
    unnamed.SetDatabaseFileName(path());
    // The alias is missing and so is the file, yet the complaint is about the alias, so that is
    // checked first. The inner catch compares the text and rethrows; without the rethrow
    // EXPECT_THROW would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                unnamed.Open();
            } catch (const db::EDatabaseError& e) {
                EXPECT_EQ(e.Message(), "Database name missing");
                throw;
            }
        },
        db::EDatabaseError);
    try {
        database.Open();
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Database file '" + path() + "' does not exist");
    }
    EXPECT_FALSE(database.Connected());
}

TEST_F(DatabaseTest, RightPasswordAfterAWrongOneOpensTheSameObjects) {
    database.SetPassword("master");
    database.CreateDatabase();
    EXPECT_FALSE(database.Connected());
    database.SetPassword("wrong");
    try {
        database.Open();
        FAIL();
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), nativeError::IncorrectPassword);
        EXPECT_EQ(e.Message(), "Cannot open database - incorrect password - Native error: 30445");
    }
    EXPECT_FALSE(database.Connected());
    database.SetPassword("master");
    database.Open();
    EXPECT_TRUE(database.Connected());
    EXPECT_FALSE(database.ReadOnly());
}

TEST_F(DatabaseTest, OnPasswordSuppliesTheRightPasswordOrGivesUp) {
    database.SetPassword("master");
    database.CreateDatabase();
    database.SetPassword("wrong");
    int asked = 0;
    database.OnPassword = [&](TABSDatabase& sender, bool& retry) {
        ++asked;
        sender.SetPassword("master");
        // True at the first question, false at a second: if the supplied password were rejected,
        // the open would end with an error instead of asking without end.
        retry = asked == 1;
    };
    database.Open();
    EXPECT_EQ(asked, 1);
    database.Close();

    // The handler left "master" in the object, so the password has to be spoilt again before the
    // refusal can be tested.
    database.SetPassword("wrong");
    database.OnPassword = [&](TABSDatabase&, bool& retry) { retry = false; };
    EXPECT_EQ(nativeErrorOf([&] { database.Open(); }), nativeError::IncorrectPassword);
}

TEST_F(DatabaseTest, CreateDatabaseReplacesAnExistingFileAndCopiesBackTheFileSettings) {
    {
        std::FILE* junk = std::fopen(path().c_str(), "wb");
        std::fputs("not a database", junk);
        std::fclose(junk);
    }
    database.SetCryptoAlgorithm(TABSCryptoAlgorithm::craBlowfish);
    database.SetPassword("pw");
    database.SetPageSize(8192);
    database.CreateDatabase();
    TABSDatabase reader;
    reader.SetDatabaseName("Reader");
    reader.SetDatabaseFileName(path());
    reader.SetPassword("pw");
    // The reader was given neither algorithm nor page size and started from the defaults,
    // Rijndael_128 and 4096; Blowfish and 8192 after the open can only have come from the file.
    reader.Open();
    EXPECT_EQ(reader.CryptoAlgorithm(), TABSCryptoAlgorithm::craBlowfish);
    EXPECT_EQ(reader.PageSize(), 8192);
    // The entry planted here must be gone afterwards: GetTablesList replaces the contents of the
    // vector instead of adding to them.
    std::vector<std::string> tables{"stale"};
    reader.GetTablesList(tables);
    EXPECT_TRUE(tables.empty());
    EXPECT_TRUE(CheckDatabase(reader).empty());
}

TEST_F(DatabaseTest, OperationsOnTheWholeFileRequireAClosedDatabase) {
    database.CreateDatabase();
    database.Open();
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"CreateDatabase", [&] { database.CreateDatabase(); }},
        {"ChangePassword", [&] { database.ChangePassword("new"); }},
        {"DeleteDatabase", [&] { database.DeleteDatabase(); }},
        {"RenameDatabase", [&] { database.RenameDatabase(dir.file("Other.abs")); }},
        {"TruncateDatabase", [&] { database.TruncateDatabase(); }},
        {"SetSessionName", [&] { database.SetSessionName("Other"); }},
    };
    // Taken after Open, so that a write made by the open itself does not count as one made by a
    // refused operation.
    auto before = std::filesystem::last_write_time(path());
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const db::EDatabaseError& e) {
            EXPECT_EQ(e.Message(), "Cannot perform this operation on an open database");
        }
    }
    EXPECT_TRUE(database.Connected());
    // A refusal has to come before any work: the file is not rewritten, no copy lies beside it and
    // the rename target was not made.
    EXPECT_EQ(std::filesystem::last_write_time(path()), before);
    EXPECT_FALSE(fileExists(path() + ".tmp"));
    EXPECT_FALSE(fileExists(dir.file("Other.abs")));
}

TEST_F(DatabaseTest, ChangePasswordOfAnEmptyDatabaseGivesAValidEncryptedFile) {
    database.CreateDatabase();
    EXPECT_EQ(database.ChangePassword("secret"), "");
    EXPECT_FALSE(fileExists(path() + ".tmp"));
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(database.Password(), "secret");

    TABSDatabase check;
    check.SetDatabaseName("Check");
    check.SetDatabaseFileName(path());
    check.SetPassword("");
    EXPECT_EQ(nativeErrorOf([&] { check.Open(); }), nativeError::IncorrectPassword);
    check.SetPassword("secret");
    check.Open();
    EXPECT_TRUE(CheckDatabase(check).empty());
}

TEST_F(DatabaseTest, ChangePasswordThatFailsLeavesTheOldFileAlone) {
    database.SetPassword("old");
    database.CreateDatabase();
    auto size = fileSize(path());
    database.SetPassword("not it");
    EXPECT_EQ(nativeErrorOf([&] { database.ChangePassword("new"); }),
              nativeError::IncorrectPassword);
    EXPECT_FALSE(fileExists(path() + ".tmp"));
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(fileSize(path()), size);
    // Equal size alone would not reveal changed bytes, so the file is also checked with the old
    // password, passed explicitly because `database` still holds the wrong one.
    EXPECT_TRUE(CheckDatabaseFile(path(), "old").empty());
}

TEST_F(DatabaseTest, AFileCutShortSaysHowManyOfItsPagesItHolds) {
    database.CreateDatabase();
    const auto size = std::filesystem::file_size(path());
    // 380 bytes are taken off the size before it is divided by the default page size. A file of
    // 41340 bytes gives (41340 - 380) / 4096 = 10 pages; cutting 4096 bytes leaves 9, and the
    // message must say 9 of 10.
    const int pages = static_cast<int>((size - 380) / 4096);
    std::filesystem::resize_file(path(), size - 4096);
    try {
        database.Open();
        FAIL() << "opened";
    } catch (const EABSException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Invalid database format (the file holds " + std::to_string(pages - 1) +
                      " of its " + std::to_string(pages) + " pages) - Native error: 20237");
    }
    EXPECT_FALSE(database.Connected());
}

TEST_F(DatabaseTest, AFileMarkedReadOnlyOpensReadOnlyAndSaysSo) {
    database.CreateDatabase();
    setReadOnly(path(), true);
    database.Open();
    // Nothing asked the object for read-only access: the open falls back to it because of the file
    // and reports it through the property.
    EXPECT_TRUE(database.ReadOnly());
    database.Close();
    setReadOnly(path(), false);
}

// A password change holds its file until its copy is in place: a copy beside a file that
// opens for writing is one a killed change left, and goes. A read-only open leaves it.
TEST_F(DatabaseTest, CopyLeftByAKilledPasswordChangeGoesAtTheNextWritableOpen) {
    database.CreateDatabase();
    const std::string leftover = path() + ".tmp";
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        // Written anew in each round; the temporary stream closes at the end of the statement, so
        // the leftover is on disk before the open. The expected outcome equals the flag: still
        // there after the read-only open, gone after the writable one.
        std::ofstream(leftover) << "half a copy";
        database.SetReadOnly(readOnly);
        database.Open();
        EXPECT_EQ(fileExists(leftover), readOnly);
        database.Close();
    }
}

TEST_F(DatabaseTest, DeleteRenameAndTruncateWorkOnTheFile) {
    database.CreateDatabase();
    database.TruncateDatabase();
    database.Open();
    EXPECT_TRUE(CheckDatabase(database).empty());
    database.Close();
    std::string renamed = dir.file("Renamed.abs");
    database.RenameDatabase(renamed);
    EXPECT_EQ(database.DatabaseFileName(), renamed);
    EXPECT_FALSE(fileExists(path()));
    // Exists and DeleteDatabase go by the object's file name, which the rename has moved to the
    // new path.
    EXPECT_TRUE(database.Exists());
    database.DeleteDatabase();
    EXPECT_FALSE(database.Exists());
}

TEST_F(DatabaseTest, SessionFindsDatabasesByAliasWithoutCase) {
    database.CreateDatabase();
    TABSSession& session = TABSSession::Default();
    EXPECT_EQ(TABSSession::Find("default"), &session);
    EXPECT_EQ(session.FindDatabase("absdata"), &database);
    EXPECT_EQ(session.FindDatabase("Nothing"), nullptr);
    EXPECT_EQ(&session.OpenDatabase("ABSDATA"), &database);
    EXPECT_TRUE(database.Connected());

    // An unknown alias gets a temporary database of the session, here naming a file.
    TABSDatabase& temporary = session.OpenDatabase(path());
    EXPECT_NE(&temporary, &database);
    EXPECT_TRUE(temporary.Connected());
    EXPECT_TRUE(temporary.SilentMode());
    // The temporary database is registered under the text it was asked for, so the same text finds
    // it again.
    EXPECT_EQ(session.FindDatabase(path()), &temporary);
    temporary.Close();
}

} // namespace
} // namespace korvane::engine::test
