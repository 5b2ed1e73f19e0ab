// The vault's commands without a window: linked with no Qt at all.
#include "korvane/data/VaultSession.h"

#include "korvane/data/DataModules.h"
#include "platform/os/File.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane {
namespace {

using LoginResult = VaultSession::LoginResult;

// Each test gets its own fixture and so its own pair of directories with real files. The vault
// file does not exist until createWith or createVault makes it, so a test can also check that a
// refused creation leaves nothing behind.
class VaultSessionTest : public testing::Test {
protected:
    VaultSessionTest() {
        modules.DataMod.SetDatabaseFileName(vault);
        // The settings file exists from the start so that a backup has both files to copy; 7 is
        // the value a restore must bring back.
        write(settings, "[Main]\nNavTop=7\n");
    }
    // The vault created under password, logged in, holding sites.
    void createWith(const std::vector<std::string>& sites) {
        // The ASSERT macros need a function returning void, and a failure leaves only this helper,
        // not the test that called it.
        ASSERT_EQ(session.createVault(password), "");
        ASSERT_EQ(session.logIn(password).result, LoginResult::LoggedIn);
        modules.SetUpSchema();
        for (const std::string& site : sites)
            add(site);
    }
    void add(const std::string& site) {
        // The data set stays open between calls, but logging out or copying closes the vault under
        // it, so it is opened again when found inactive.
        if (!modules.PasswordMod.Active())
            modules.PasswordMod.Open();
        modules.PasswordMod.Insert();
        modules.PasswordMod.SetSite(site);
        modules.PasswordMod.Post();
    }
    // Opens and closes the list on each call, so the result reflects the vault as it is now,
    // including after a restore. Callers compare the order as well as the names.
    std::vector<std::string> sites() {
        std::vector<std::string> found;
        modules.AllSitesMod.Open();
        for (modules.AllSitesMod.First(); !modules.AllSitesMod.DataSet().Eof();
             modules.AllSitesMod.DataSet().Next())
            found.push_back(modules.AllSitesMod.Site());
        modules.AllSitesMod.Close();
        return found;
    }
    static void write(const std::string& path, const std::string& bytes) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next line reads or copies it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static unsigned modeOf(const std::string& path) {
        // Starts zeroed, so a path that cannot be examined gives mode 0, which matches no expected
        // mode.
        struct stat st {};
        ::stat(path.c_str(), &st);
        // Drops the file type bits: a regular file with 0100600 gives 0600.
        return st.st_mode & 0777;
    }

    // The order of these members matters: the paths are built from the directories, and the
    // session from the modules and the settings path. Destruction runs the other way, so the
    // session goes before the modules it works on.
    test::TempDir program, backups;
    const std::string vault = program.file("Data.abs");
    const std::string settings = program.file("kv.ini");
    const std::string folder = backups.path() + "/";
    const std::string password = "master";
    TDataModules modules;
    VaultSession session{modules, settings};
};

// Only a wrong password is a strike, and the last strike ends the run; a file that is no
// vault is refused without one.
TEST_F(VaultSessionTest, WrongPasswordsCountTowardsTheLastTryAndADamagedFileDoesNot) {
    createWith({"Bank"});
    session.logOut();
    EXPECT_FALSE(modules.DataMod.Connected());
    EXPECT_EQ(modules.DataMod.Password(), "");

    EXPECT_EQ(session.logIn("wrong").result, LoginResult::WrongPassword);
    // A successful login does not reset the count: the wrong password before it and the one after
    // it add up to 2.
    EXPECT_EQ(session.logIn(password).result, LoginResult::LoggedIn);
    EXPECT_EQ(sites(), std::vector<std::string>{"Bank"});
    session.logOut();
    EXPECT_EQ(session.logIn("wrong").result, LoginResult::WrongPassword);
    EXPECT_EQ(session.loginTries(), 2);
    EXPECT_EQ(modules.DataMod.Password(), "");

    const std::string good = test::readText(vault);
    // Same length as the real vault but no valid content, so the refusal comes from the bytes and
    // not from a changed size.
    write(vault, std::string(good.size(), 'x'));
    const VaultSession::Login damaged = session.logIn(password);
    EXPECT_EQ(damaged.result, LoginResult::Refused);
    // rfind starting at position 0 is a prefix test; the detail after the prefix is left open.
    EXPECT_EQ(damaged.message.rfind("The database file is damaged: ", 0), 0u) << damaged.message;
    EXPECT_EQ(session.loginTries(), 2);

    write(vault, good);
    // The third wrong password, after the good bytes are back, is the one that uses up the tries.
    EXPECT_EQ(session.logIn("wrong again").result, LoginResult::NoTriesLeft);
    EXPECT_EQ(session.loginTries(), VaultSession::kLoginTries);
}

TEST_F(VaultSessionTest, ANewVaultNeedsAPasswordTheFileCanHold) {
    EXPECT_EQ(VaultSession::refusalOfNewPassword(""),
              "Enter a master password for the new database.");
    EXPECT_EQ(VaultSession::refusalOfNewPassword("pw"), "");
    // The snowman has no place in the common single-byte character sets. The refusal has to come
    // before any file is created.
    const std::string refusal = session.createVault("snow \u2603");
    EXPECT_NE(refusal, "");
    EXPECT_FALSE(std::filesystem::exists(vault));
}

TEST_F(VaultSessionTest, APasswordChangeReencryptsTheVaultOrKeepsTheOldPassword) {
    createWith({"Bank", "Mail"});
    session.logOut();
    EXPECT_EQ(session.changePassword(password, "new one"), "");
    // This costs one try, which still leaves enough for the logins that follow.
    EXPECT_EQ(session.logIn(password).result, LoginResult::WrongPassword);
    EXPECT_EQ(session.logIn("new one").result, LoginResult::LoggedIn);
    EXPECT_EQ(sites(), (std::vector<std::string>{"Bank", "Mail"}));

    // Under a wrong old password the change fails and says why; the vault is as it was.
    session.logOut();
    EXPECT_NE(session.changePassword("not it", "other"), "");
    EXPECT_EQ(session.logIn("new one").result, LoginResult::LoggedIn);
}

TEST_F(VaultSessionTest, BackupAndRestoreCopyTheVaultAndSettingsWithTheVaultClosedAroundThem) {
    createWith({"Bank", "Mail"});
    std::vector<bool> reopenedWhileClosedForCopy;
    session.AfterReopen = [&] {
        // Records, at each reopening, that the database is connected again while the session still
        // counts itself as closed for the copy. One backup and one restore give two entries.
        reopenedWhileClosedForCopy.push_back(session.closedForCopy() &&
                                             modules.DataMod.Connected());
    };
    // A journal beside the backup belongs to the file the copy replaces.
    write(folder + "Data.abs-journal", "foreign journal");
    EXPECT_EQ(session.backUpTo(folder), std::vector<std::string>{});
    EXPECT_EQ(test::readText(folder + "Data.abs"), test::readText(vault));
    EXPECT_EQ(test::readText(folder + "kv.ini"), "[Main]\nNavTop=7\n");
    EXPECT_EQ(modeOf(folder + "Data.abs"), 0600u);
    EXPECT_FALSE(std::filesystem::exists(folder + "Data.abs-journal"));
    // The stray journal is renamed, not deleted, so its content survives while it can no longer be
    // taken for the new copy's journal.
    EXPECT_EQ(test::readText(folder + "Data.abs-journal.set-aside"), "foreign journal");
    EXPECT_EQ(session.refusalOfBackup(folder), "");

    // Both files now differ from the backup; otherwise a restore that copied nothing would pass
    // the checks below.
    add("Shop");
    write(settings, "[Main]\nNavTop=99\n");
    // A backup kept read-only still gives a vault the program can write.
    ::chmod((folder + "Data.abs").c_str(), 0444);
    const VaultSession::Restore restored = session.restoreFrom(folder);
    EXPECT_FALSE(restored.vaultInUse);
    EXPECT_EQ(restored.notCopied, std::vector<std::string>{});
    EXPECT_EQ(sites(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_EQ(test::readText(settings), "[Main]\nNavTop=7\n");
    // The mode is the vault's own, not the 0444 of the file it was copied from.
    EXPECT_EQ(modeOf(vault), 0600u);
    EXPECT_EQ(reopenedWhileClosedForCopy, (std::vector<bool>{true, true}));
    EXPECT_FALSE(session.closedForCopy());
}

TEST_F(VaultSessionTest, ACopyThatFailsIsNamedAndTheOthersAreStillMade) {
    createWith({"Bank"});
    std::filesystem::remove(settings);
    // A failed copy is named by its source path, here the missing settings file, not by its target
    // in the folder.
    EXPECT_EQ(session.backUpTo(folder), std::vector<std::string>{settings});
    EXPECT_EQ(test::readText(folder + "Data.abs"), test::readText(vault));
    EXPECT_TRUE(modules.DataMod.Connected());

    std::filesystem::remove(folder + "Data.abs");
    EXPECT_EQ(session.refusalOfBackup(folder), "there is no \"Data.abs\" in " + backups.path());
}

TEST_F(VaultSessionTest, AVaultAnotherProgramHoldsIsNotRestored) {
    createWith({"Bank"});
    ASSERT_EQ(session.backUpTo(folder), std::vector<std::string>{});
    add("Shop");
    const std::string before = test::readText(vault);
    write(settings, "[Main]\nNavTop=99\n");
    {
        // A second open handle in this process plays the other program. The block closes it before
        // the files are compared.
        File held = File::open(vault, FileAccess::Read, FileShare::Shared);
        const VaultSession::Restore restored = session.restoreFrom(folder);
        EXPECT_TRUE(restored.vaultInUse);
        // Being in use is reported apart from failed copies: nothing was attempted, so nothing is
        // listed, and the settings stay at 99 too.
        EXPECT_EQ(restored.notCopied, std::vector<std::string>{});
    }
    EXPECT_EQ(test::readText(vault), before);
    EXPECT_EQ(test::readText(settings), "[Main]\nNavTop=99\n");
    // The session must still be usable after the refusal, with the row added since the backup.
    EXPECT_EQ(sites(), (std::vector<std::string>{"Bank", "Shop"}));
}

} // namespace
} // namespace korvane
