/*
 * Drives the main window's backup and restore commands through scripted dialog answers and judges
 * them by the files, messages and site lists they leave. Answers are queued before the action is
 * triggered, because the dialogs open while it runs. Data.abs and kv.ini travel between the
 * fixture's working folder and a second temporary folder. Refused restores are compared byte for
 * byte with the state before, and a hand-built journal beside the old vault tests that its pages
 * stay out of the restored one.
 */
#include "engine/api/ABSDatabase.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/storage/RollbackJournal.h"
#include "tests/korvane/SitesFixture.h"

#include <filesystem>

namespace korvane {
namespace {

const QString restoreQuestion = "Restore will replace all your current passwords and settings "
                                "with the passwords and settings in your backup folder.  Do you "
                                "want to go ahead?";

class BackupRestoreTest : public test::SitesFixture {
protected:
    std::string backupFile(const char* name) const { return backups.file(name); }
    // The trailing slash matters: backupDir() is compared with this string as a whole, and file
    // names are appended to it directly.
    QString backupFolder() const { return QString::fromStdString(backups.path()) + "/"; }
    void backUp(TMainFrm& window) {
        // The name typed in the dialog does not matter: the files keep their own names.
        scripted.answerFileDialog(backupFolder() + "typed name.abs");
        window.Backup1->trigger();
    }
    void restore(TMainFrm& window, const QString& from) {
        // Restore asks its question before it opens the file dialog, so both answers have to be
        // waiting when the action is triggered.
        scripted.answerConfirmation(true);
        scripted.answerFileDialog(from + "Data.abs");
        window.Restore1->trigger();
    }
    // A vault of its own in folder, under password, holding one site.
    void makeOtherVault(const std::string& folderPath, const std::string& password) {
        engine::TABSDatabase other;
        other.SetDatabaseName("OtherVault");
        other.SetDatabaseFileName(folderPath + "/Data.abs");
        // The database is created first and takes its password afterwards; an empty string from
        // ChangePassword means success.
        other.CreateDatabase();
        ASSERT_EQ(other.ChangePassword(password), "");
    }

    // With this mask a plainly created file would get 0644 (0666 without 022), so the 0600
    // expected below has to come from the program itself.
    test::UmaskScope umask{022};
    test::TempDir backups;
    const std::vector<test::SiteRow> sites = {{"Bank", "me", "b4nk", "https://bank"},
                                              {"Mail", "me@x", "m41l", std::nullopt}};
};

TEST_F(BackupRestoreTest, BackupThenRestoreBringsBackTheSitesAndSettingsWithPrivateModes) {
    auto window = openWith(sites);
    writeFile("kv.ini", "[Main]\nNavTop=7\n");
    backUp(*window);

    EXPECT_TRUE(scripted.messages.empty()) << messages().join("\n").toStdString();
    EXPECT_EQ(bytesOf(backupFile("Data.abs")), bytesOf(file("Data.abs")));
    EXPECT_EQ(bytesOf(backupFile("kv.ini")), "[Main]\nNavTop=7\n");
    EXPECT_FALSE(std::filesystem::exists(backupFile("typed name.abs")));
    EXPECT_EQ(modeOf(backupFile("Data.abs")), 0600u);
    EXPECT_EQ(modeOf(backupFile("kv.ini")), 0600u);
    EXPECT_EQ(window->backupDir(), backupFolder());
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_FALSE(window->closedForCopy());
    EXPECT_FALSE(window->modalFormVisible());
    ASSERT_EQ(scripted.fileDialogs.size(), 1u);
    EXPECT_EQ(scripted.fileDialogs[0].title, "Backup Passwords");
    EXPECT_EQ(scripted.fileDialogs[0].fileName, "Data.abs");
    // No folder has been remembered yet, so the dialog gets none; the restore further down is
    // offered the folder that this backup stored.
    EXPECT_TRUE(scripted.fileDialogs[0].initialFolder.isEmpty());
    ASSERT_EQ(scripted.fileDialogs[0].filters.size(), 1u);
    EXPECT_EQ(scripted.fileDialogs[0].filters[0].name, "Passwords");
    EXPECT_EQ(scripted.fileDialogs[0].filters[0].pattern, "*.abs");

    // Changes after the backup are undone by the restore.
    addSites({{"Shop", "", "s", "https://shop"}});
    writeFile("kv.ini", "[Main]\nNavTop=99\n");
    window->RefreshSiteLists();
    // Shop has to be seen here first, or its absence after the restore would prove nothing.
    EXPECT_EQ(shownSites(), (std::vector<std::string>{"Bank", "Mail", "Shop"}));
    // A backup kept read-only still gives a vault the program can write.
    ::chmod(backupFile("Data.abs").c_str(), 0444);
    restore(*window, backupFolder());

    // The size is tested first so that messages[0] is not read from an empty list; on failure the
    // output shows whatever did arrive.
    EXPECT_TRUE(scripted.messages.size() == 1 && scripted.messages[0].text == restoreQuestion &&
                scripted.messages[0].kind == ui::MessageKind::DeleteConfirmation)
        << messages().join("\n").toStdString();
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_EQ(shownSites(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_EQ(readFile("kv.ini"), "[Main]\nNavTop=7\n");
    // The restored vault does not take over the 0444 of its source, which would stand in the way
    // of adding a site below.
    EXPECT_EQ(modeOf(file("Data.abs")), 0600u);
    EXPECT_EQ(scripted.fileDialogs[1].title, "Restore Passwords");
    EXPECT_EQ(scripted.fileDialogs[1].initialFolder, backupFolder());
    EXPECT_FALSE(window->closedForCopy());
    EXPECT_FALSE(window->modalFormVisible());
    EXPECT_FALSE(std::filesystem::exists(file("Data.abs.part")));
    addSites({{"After restore", "", "a", std::nullopt}});
    window->RefreshSiteLists();
    EXPECT_EQ(shownSites(), (std::vector<std::string>{"After restore", "Bank", "Mail"}));
}

TEST_F(BackupRestoreTest, ABackupReplacesAReadOnlyCopyAndKeepsTheVaultsReadOnlyState) {
    auto window = openWith(sites);
    writeFile("kv.ini", "[Main]\n");
    // The older file has other contents and is then made read-only, so matching bytes and mode
    // 0600 afterwards show that it was really replaced.
    std::ofstream(backupFile("Data.abs")) << "an older backup";
    ::chmod(backupFile("Data.abs").c_str(), 0444);
    backUp(*window);
    EXPECT_TRUE(scripted.messages.empty()) << messages().join("\n").toStdString();
    EXPECT_EQ(bytesOf(backupFile("Data.abs")), bytesOf(file("Data.abs")));
    EXPECT_EQ(modeOf(backupFile("Data.abs")), 0600u);
}

// No kv.ini is written here, so the settings half of the backup has nothing to copy. The message
// names the file in the working folder, and the chosen folder is still remembered.
TEST_F(BackupRestoreTest, AMissingSettingsFileIsReportedAndTheVaultIsStillBackedUp) {
    auto window = openWith(sites);
    backUp(*window);
    EXPECT_EQ(messages(), QStringList{"Can't backup " + QString::fromStdString(file("kv.ini"))});
    EXPECT_EQ(bytesOf(backupFile("Data.abs")), bytesOf(file("Data.abs")));
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_EQ(window->backupDir(), backupFolder());
}

TEST_F(BackupRestoreTest, NoToTheRestoreQuestionChangesNothing) {
    auto window = openWith(sites);
    // No file dialog answer is queued, since a No must end the command before that dialog opens.
    scripted.answerConfirmation(false);
    window->Restore1->trigger();
    EXPECT_EQ(messages(), QStringList{restoreQuestion});
    EXPECT_TRUE(scripted.fileDialogs.empty());
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_FALSE(window->modalFormVisible());
}

// A backup that is not a sound vault under the current password replaces nothing: the
// user keeps the vault and settings they have.
TEST_F(BackupRestoreTest, ABackupThatIsNotASoundVaultUnderThePasswordIsRefused) {
    // makeBackup supplies the Data.abs of its row after the loop has removed the previous one;
    // reason is the part of the message that tells the cases apart.
    const struct {
        const char* name;
        std::function<void()> makeBackup;
        const char* reason;
    } cases[] = {
        {"another password", [this] { makeOtherVault(backups.path(), "other pw"); },
         "does not open with your current master password"},
        {"damaged",
         [this] {
             // Changes 64 bytes from the middle on: for 8192 bytes, offsets 4096 to 4159. XOR with
             // a nonzero value alters a byte whatever it held, which writing a fixed value would
             // not ensure.
             std::string bytes = bytesOf(file("Data.abs"));
             for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 64; ++at)
                 bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
             std::ofstream(backupFile("Data.abs"), std::ios::binary) << bytes;
         },
         "is damaged"},
        {"missing", [] {}, "there is no \"Data.abs\" in"},
    };
    auto window = openWith(sites);
    writeFile("kv.ini", "[Main]\nNavTop=1\n");
    // The settings in the backup differ from the current ones, so a restore that copied kv.ini
    // before judging the vault would show up as NavTop=2.
    std::ofstream(backupFile("kv.ini")) << "[Main]\nNavTop=2\n";
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // remove does nothing when the file is absent, as on the first row; for the last row it is
        // what makes the backup missing.
        std::filesystem::remove(backupFile("Data.abs"));
        entry.makeBackup();
        scripted.messages.clear();
        const std::string before = bytesOf(file("Data.abs"));
        restore(*window, backupFolder());

        // The first message is the restore question, so the refusal stands at index 1.
        ASSERT_EQ(scripted.messages.size(), 2u);
        EXPECT_TRUE(messages()[1].startsWith("Nothing was restored: "))
            << messages()[1].toStdString();
        EXPECT_TRUE(messages()[1].contains(entry.reason)) << messages()[1].toStdString();
        EXPECT_TRUE(messages()[1].endsWith("Your current passwords and settings are unchanged."));
        EXPECT_EQ(bytesOf(file("Data.abs")), before);
        EXPECT_EQ(readFile("kv.ini"), "[Main]\nNavTop=1\n");
        EXPECT_TRUE(modules.DataMod.Connected());
        EXPECT_EQ(shownSites(), (std::vector<std::string>{"Bank", "Mail"}));
        // A refused restore does not store its folder as the one to offer next time.
        EXPECT_TRUE(window->backupDir().isEmpty());
        EXPECT_FALSE(window->modalFormVisible());
    }
}

// A complete journal that rolls the file at path back to bytes, as a commit cut off in the
// middle would leave it.
void writeJournalBackTo(const std::string& path, const std::string& bytes) {
    // The first page of the file goes into the preamble and numbering starts after it. In a file
    // of 10000 bytes, the preamble is bytes 0 to 4095, page 0 is 4096 to 8191, and the last 1808
    // bytes are left out. The input must hold at least 4096 bytes, or the preamble range would run
    // past its end.
    constexpr uint32_t pageSize = 4096;
    engine::RollbackJournal journal;
    journal.pageSize = pageSize;
    journal.base = 0;
    journal.fileSize = bytes.size();
    journal.preamble.assign(bytes.begin(), bytes.begin() + pageSize);
    // Only pages that lie wholly in the file, as a commit saves them.
    for (size_t at = pageSize, pageNo = 0; at + pageSize <= bytes.size();
         at += pageSize, ++pageNo) {
        std::vector<uint8_t> image(bytes.begin() + at, bytes.begin() + at + pageSize);
        // The checksums are taken before image is moved into the page entry, after which its
        // contents can no longer be relied on here.
        auto sectors = engine::RollbackJournal::sectorChecksums(image.data(), pageSize);
        journal.pages.push_back({static_cast<int32_t>(pageNo), std::move(image), sectors});
    }
    journal.save(osFileSystem(), engine::RollbackJournal::pathFor(path));
    // Loading the journal back shows that the engine accepts it; one that it discarded as
    // incomplete would let the test below pass without testing anything.
    ASSERT_TRUE(
        engine::RollbackJournal::load(osFileSystem(), engine::RollbackJournal::pathFor(path)));
}

TEST_F(BackupRestoreTest, AJournalBesideTheOldVaultIsNeverAppliedToTheRestoredOne) {
    auto window = openWith(sites);
    writeFile("kv.ini", "[Main]\n");
    backUp(*window);
    addSites({{"Shop", "", "s", std::nullopt}});
    // Left by a change of the old vault that never finished: applied to the restored
    // vault, it would write the old vault's pages into it.
    writeJournalBackTo(file("Data.abs"), bytesOf(file("Data.abs")));
    restore(*window, backupFolder());

    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_EQ(shownSites(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_FALSE(std::filesystem::exists(file("Data.abs-journal")));
    // The journal is kept under another name rather than deleted, out of reach of the next open
    // but still there to be read.
    EXPECT_TRUE(std::filesystem::exists(file("Data.abs-journal.set-aside")));
    window->LoginBtnClick();
    // The site list alone could miss a stray page elsewhere in the file, so the file itself is
    // checked too; an empty result means that no problem was found.
    EXPECT_TRUE(engine::CheckDatabaseFile(file("Data.abs"), "pw").empty());
}

TEST_F(BackupRestoreTest, ARememberedFolderThatIsGoneGivesTheDialogNoInitialFolder) {
    auto window = openWith(sites);
    window->setBackupDir(QString::fromStdString(file("gone")) + "/");
    // An empty answer plays a cancelled dialog, so the remembered path stays as it was although
    // the folder does not exist.
    scripted.answerFileDialog({});
    window->Backup1->trigger();
    ASSERT_EQ(scripted.fileDialogs.size(), 1u);
    EXPECT_TRUE(scripted.fileDialogs[0].initialFolder.isEmpty());
    EXPECT_EQ(window->backupDir(), QString::fromStdString(file("gone")) + "/");
    EXPECT_TRUE(modules.DataMod.Connected());
}

} // namespace
} // namespace korvane
