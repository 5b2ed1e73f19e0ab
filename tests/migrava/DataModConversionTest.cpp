// Conversions of each kind of legacy file, and of what lies where the new file goes, made here
// through the legacy layer and each checked by opening the new Data.abs through the engine.
#include "legacy/tables/IndexFile.h"
#include "platform/os/AutomaticBackups.h"
#include "platform/os/Files.h"
#include "tests/migrava/DataModFixture.h"

#include <gtest/gtest.h>

namespace korvane::migrava {
namespace {

// Only the last extension is replaced: "/x/old.keys.EDB" keeps its ".keys" and yields a lower-case
// ".edb" beside the ".abs". A module that was given no name reports an empty one.
TEST_F(DataModTest, DatabaseNameGivesBothPathsByExtension) {
    EXPECT_EQ(mod->ABSDatabaseName(), absPath);
    EXPECT_EQ(mod->LegacyDatabaseName(), legacyPath);
    EXPECT_EQ(mod->DatabaseName(), dir.file("Data"));
    mod->SetDatabaseName("/x/old.keys.EDB");
    EXPECT_EQ(mod->ABSDatabaseName(), "/x/old.keys.abs");
    EXPECT_EQ(mod->LegacyDatabaseName(), "/x/old.keys.edb");
    TDataMod fresh{std::make_unique<TEngineDatabase>()};
    EXPECT_EQ(fresh.DatabaseName(), "");
    EXPECT_FALSE(fresh.ForceConversion());
    EXPECT_EQ(fresh.State(), dmsNormal);
}

TEST_F(DataModTest, OlderLayoutIsUpgradedInAWorkingCopyNeverInTheUsersFile) {
    const Rows sites = {{"mail", "ann", "", "https://mail.example", "pw1"},
                        {"Bank", "", "pin on card", "", "pw2"},
                        {"Caf\xc3\xa9", "bob", "n", "u", "pw3"}};
    makeLegacyTable("Passwords", kOlderSiteFields, sites);
    // Read before the file's state is recorded, so that opening it here lies outside the span in
    // which the file must stay unchanged.
    const auto before = readLegacy("Passwords", "Site");
    const FileState original = stateOf(legacyPath);
    korvane::test::TempDir temporary;
    // The working copy goes to the temporary folder; pointing that at an empty folder of the
    // test's own lets the test see at the end that nothing was left there.
    ScopedTemporaryFolder scopedTemporary(temporary.path());
    std::vector<int> progress;
    // Progress is expected once for each row copied, as the share done: 1 of 4 rows is 25, 2 of 4
    // is 50, up to 100.
    mod->OnProgress = [&](int percent) { progress.push_back(percent); };
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    // Three sites and the category "None".
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));

    // The user's file is as it was, still in the older layout; the copy is gone.
    EXPECT_TRUE(stateOf(legacyPath) == original);
    // The pair includes the field names, so this also shows that no Category column was added to
    // the user's file.
    EXPECT_EQ(readLegacy("Passwords", "Site"), before);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));

    NewFile file = readNew(absPath);
    // These rows are already in Site order with NULL as empty text, the form readNew() is compared
    // in. The conversion adds the Category code "00", which belongs to the category "None" that it
    // also creates.
    Rows expected = before.second;
    for (Row& site : expected) {
        site.push_back("00");
    }
    EXPECT_EQ(file.sites, expected);
    EXPECT_EQ(file.categories, (Rows{{"None", "00"}}));
}

TEST_F(DataModTest, ReadOnlyLegacyFileInTheOlderLayoutStillConverts) {
    makeLegacyTable("Passwords", kOlderSiteFields, {{"mail", "ann", "", "", "pw"}});
    // The upgrade has to write, but it writes to the working copy, so a read-only original must
    // not stop it.
    setReadOnly(legacyPath, true);
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(readNew(absPath).sites, (Rows{{"mail", "ann", "", "", "pw", "00"}}));
}

TEST_F(DataModTest, LastLayoutIsCopiedAndTheLegacyFileNeverWritten) {
    const Rows sites = {{"mail", "ann", "", "https://mail.example", "pw1", "01"},
                        {"bank", "bob", "note", "", "pw2", "00"}};
    const Rows categories = {{"None", "00"}, {"Work", "01"}};
    makeLegacyTable("Passwords", kLastSiteFields, sites);
    makeLegacyTable("Categories", kCategoryFields, categories);
    // mail is inserted before bank, but readNew() returns sites by key, so the expected rows are
    // read back in key order rather than taken from the list. The categories are listed in Code
    // order already.
    const auto sitesBefore = readLegacy("Passwords", "Site");
    const FileState original = stateOf(legacyPath);

    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(stateOf(legacyPath) == original);
    NewFile file = readNew(absPath);
    EXPECT_EQ(file.sites, sitesBefore.second);
    EXPECT_EQ(file.categories, categories);

    // Nor on a run that finds the new file already there.
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsAlreadyConverted);
    EXPECT_TRUE(stateOf(legacyPath) == original);
}

TEST_F(DataModTest, WithoutALegacyFileTheNewFileHasBothTablesEmpty) {
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_FALSE(fileExists(legacyPath));
    // Without old data not even the category "None" is made, unlike the upgrade of an older
    // layout.
    expectEmptyNewFile();
    EXPECT_TRUE(ui.messages.empty());
}

// Every legacy file holds a site table: one that lacks it, or whose text runs past its
// field, is damaged, and converting it would make a vault short of sites or values.
TEST_F(DataModTest, UnreadableLegacyFileStopsTheConversionNamingWhatIsWrong) {
    // Exactly 25 characters, the size of the Label field, so the terminator is the byte right
    // after the text.
    const std::string label = "Label that fills all 25!!";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* message;
    };
    const Case cases[] = {
        {"no site table",
         [&] {
             makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
         },
         "The old data file has no table \"Passwords\""},
        {"label without its terminator",
         [&] {
             makeLegacyTable("Passwords", kLastSiteFields, {{"mail", "ann", "", "", "pw", "00"}});
             makeLegacyTable("Categories", kCategoryFields, {{label, "00"}});
             // Goes below the table layer to the raw bytes of Categories.dat. The container and
             // the file are locals of the lambda, so they are gone before Convert() opens the same
             // path.
             legacy::SingleFileContainerStore store;
             auto container = store.open(legacyPath, "Master pw", false);
             auto file = container.files->open("Categories.dat", true);
             std::string bytes(file->size(), '\0');
             // readAt() returns the number of bytes it read; cutting the buffer to that keeps the
             // search within what came from the file.
             bytes.resize(file->readAt(0, bytes.data(), bytes.size()));
             const std::size_t at = bytes.find(label);
             // A fatal assertion in a lambda leaves only the lambda; the loop would go on to
             // Convert() with an undamaged label.
             ASSERT_NE(at, std::string::npos);
             // Overwrites the terminating byte, at + 25, so the stored label no longer ends inside
             // its field.
             file->writeAt(at + label.size(), "X", 1);
         },
         "Cannot read the old table \"Categories\": Value of field 'Label' is not terminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no legacy file; otherwise the tables of the previous case would
        // still be in it.
        deleteFile(legacyPath);
        ui.messages.clear();
        c.make();
        mod->Convert();
        EXPECT_EQ(mod->State(), dmsSysError);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(ui.messages[0].text.startsWith(c.message)) << ui.messages[0].text.toStdString();
        EXPECT_FALSE(fileExists(absPath));
        EXPECT_FALSE(fileExists(partialPath));
    }
}

TEST_F(DataModTest, WrongLegacyPasswordCreatesNothingAndShowsNothing) {
    makeLegacyTable("Passwords", kOlderSiteFields, {{"mail", "ann", "", "", "pw"}});
    mod->SetPassword("wrong");
    mod->Convert();
    // This wrong password is reported through the state alone, whereas a wrong one for an existing
    // new file also shows a message.
    EXPECT_EQ(mod->State(), dmsBadPassword);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(fileExists(absPath));
}

TEST_F(DataModTest, ExistingNewFileIsKeptUnlessForcedAndThenSetAside) {
    convertOnce({{"old", "u", "", "", "p", "00"}});
    const std::string firstFile = contents(absPath);

    mod->Convert();
    EXPECT_EQ(mod->State(), dmsAlreadyConverted);
    EXPECT_EQ(ui.messages,
              (std::vector<ScriptedUiServices::Message>{
                  {ui::MessageKind::Information, "Database has already been converted."}}));
    EXPECT_TRUE(contents(absPath) == firstFile);
    EXPECT_FALSE(fileExists(asidePath));

    {
        // The inner block closes the stream, so the older copy is written out before the
        // conversion that has to replace it.
        std::ofstream olderAside(asidePath, std::ios::binary);
        olderAside << "an older aside copy";
    }
    ui.messages.clear();
    mod->SetForceConversion(true);
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    // Compared inside EXPECT_TRUE, so a failure does not print two binary files.
    EXPECT_TRUE(contents(asidePath) == firstFile);
    EXPECT_EQ(readNew(absPath).sites, (Rows{{"old", "u", "", "", "p", "00"}}));
    EXPECT_EQ(readNew(asidePath).sites, (Rows{{"old", "u", "", "", "p", "00"}}));
}

// A conversion over a vault first keeps a checked copy of it among the automatic backups;
// when none can be made the user decides whether it goes on.
TEST_F(DataModTest, ConvertingOverAVaultBacksItUpFirstOrAsks) {
    convertOnce({{"old", "u", "", "", "p", "00"}});
    const std::string firstFile = contents(absPath);
    mod->SetForceConversion(true);
    mod->Convert();
    ASSERT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    // Made from the same vault path as the conversion uses, and needed here to find the backup
    // folder and list what was put there.
    AutomaticBackups backups(absPath, "", {});
    const std::vector<std::string> copies = backups.copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].ends_with(" before conversion")) << copies[0];
    EXPECT_TRUE(contents(backups.folder() + copies[0] + "/Data.abs") == firstFile);

    // The copies cannot be made: a file is where their folder must go.
    std::filesystem::remove_all(backups.folder());
    std::ofstream(dir.file("Backups")) << "in the way";
    // Refusal is tried first and must leave the vault in place, so the pass with consent still has
    // one to convert over.
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        const std::string before = contents(absPath);
        ui.messages.clear();
        ui.answerConfirmation(goOn);
        mod->Convert();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Confirmation);
        EXPECT_TRUE(ui.messages[0].text.endsWith("Go on with the conversion without a backup?"));
        EXPECT_EQ(mod->State(), goOn ? dmsNormal : dmsSysError);
        // Consent writes a new vault whose bytes differ even though its rows are the same; refusal
        // must leave the bytes as they were.
        EXPECT_EQ(contents(absPath) == before, !goOn);
        EXPECT_EQ(readNew(absPath).sites, (Rows{{"old", "u", "", "", "p", "00"}}));
    }
}

TEST_F(DataModTest, WrongPasswordForTheExistingNewFileStopsBeforeAnythingMoves) {
    convertOnce({{"old", "u", "", "", "p", "00"}});
    const std::string firstFile = contents(absPath);
    // The legacy file opens with the new password; the existing new file does not.
    deleteFile(legacyPath);
    makeLegacyTable("Passwords", kLastSiteFields, {{"x", "", "", "", "", "00"}}, legacy::ixPrimary,
                    "Other pw");
    mod->SetPassword("Other pw");
    mod->SetForceConversion(true);
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsBadPassword);
    EXPECT_EQ(ui.messages, (std::vector<ScriptedUiServices::Message>{
                               {ui::MessageKind::Error, "Invalid Password!"}}));
    EXPECT_TRUE(contents(absPath) == firstFile);
    // No aside copy means the password was checked before the existing file was moved.
    EXPECT_FALSE(fileExists(asidePath));
}

TEST_F(DataModTest, DuplicateSiteEndsInSystemErrorAndPutsNoVaultInPlace) {
    const Rows sites = {{"alpha", "a", "n", "u", "1", "00"},
                        {"beta", "b", "", "", "2", "01"},
                        {"same", "c", "", "", "3", "00"},
                        {"same", "d", "", "", "4", "00"},
                        {"zulu", "e", "", "", "5", "00"}};
    // Options 0 give an index that is neither primary nor unique, so the legacy table accepts
    // "same" twice. The new file refuses the second one, which is the engine error expected below.
    makeLegacyTable("Passwords", kLastSiteFields, sites, std::uint8_t{0});
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsSysError);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Database Engine Error # "))
        << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains("Duplicate found"))
        << ui.messages[0].text.toStdString();
    // A vault short of sites is no conversion: nothing is put in place.
    EXPECT_FALSE(fileExists(absPath));
    EXPECT_FALSE(fileExists(partialPath));
}

} // namespace
} // namespace korvane::migrava
