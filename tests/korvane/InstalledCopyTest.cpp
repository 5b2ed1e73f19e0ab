/*
 * Starts the main window with /usr/bin as its program folder while the XDG variables point into
 * the test's temporary folder, then checks which paths it reads and writes. Whatever a test puts
 * in the data folder has to be there before startInstalled is called: by the time that returns,
 * the window has already moved old settings or started the converter.
 */
#include "korvane/Main.h"
#include "tests/korvane/SitesFixture.h"
#include "tests/support/ScopedEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane {
namespace {

// Korvane run from where packages install it: the data goes to the user's data folder, the
// settings to the user's configuration folder; the converter is still the one beside the
// program.
class InstalledCopyTest : public test::SitesFixture {
protected:
    std::unique_ptr<TMainFrm> startInstalled() {
        auto window = std::make_unique<TMainFrm>("/usr/bin", modules);
        window->show();
        return window;
    }
    const std::string dataFolder = file("data") + "/Korvane/";
    const std::string settingsFolder = file("config") + "/Korvane/";
    // As members, both variables are set before a test body runs and so before a window can look
    // its folders up.
    test::ScopedEnv dataHome{"XDG_DATA_HOME", file("data")};
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", file("config")};
};

TEST_F(InstalledCopyTest, VaultInTheOwnerOnlyDataFolderSettingsInTheConfigFolder) {
    auto window = startInstalled();
    struct stat dataFolderStat {};
    ASSERT_EQ(::stat(dataFolder.c_str(), &dataFolderStat), 0);
    // The mask drops the file type and keeps the set-ID and sticky bits, so only a mode of exactly
    // 0700 passes.
    EXPECT_EQ(dataFolderStat.st_mode & 07777, 0700u);
    EXPECT_EQ(window->LocationPnl->text().toStdString(), dataFolder + "Data.abs");

    // Queued before logIn, because the confirmation form opens while the Return key is still being
    // handled.
    answerPasswordAgain("secret");
    logIn(*window, "secret");
    EXPECT_TRUE(modules.DataMod.Connected());
    struct stat vault {};
    ASSERT_EQ(::stat((dataFolder + "Data.abs").c_str(), &vault), 0);
    EXPECT_EQ(vault.st_mode & 07777, 0600u);
    window->Copylocation1->trigger();
    EXPECT_EQ(scripted.clipboard.toStdString(), dataFolder + "Data.abs");
    window->ExitAc->trigger();
    EXPECT_TRUE(std::filesystem::is_regular_file(settingsFolder + "kv.ini"));
    EXPECT_FALSE(std::filesystem::exists(dataFolder + "kv.ini"));
    EXPECT_FALSE(std::filesystem::exists("/usr/bin/Data.abs"));
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(InstalledCopyTest, SettingsLeftInTheDataFolderAreMovedReadAndBackedUp) {
    std::filesystem::create_directories(dataFolder);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // window reads it.
    std::ofstream(dataFolder + "kv.ini") << "[Main]\nBackupDir=/media/stick/\nNavTop=33\n";
    modules.DataMod.SetDatabaseFileName(dataFolder + "Data.abs");
    modules.DataMod.CreateDatabase();
    modules.DataMod.ChangePassword("secret");
    auto window = startInstalled();
    EXPECT_FALSE(std::filesystem::exists(dataFolder + "kv.ini"));
    EXPECT_EQ(window->backupDir(), "/media/stick/");
    EXPECT_EQ(window->navTop(), 33);

    logIn(*window, "secret");
    addSites({{"Bank", "me", "b4nk", "https://bank"}});
    window->RefreshSiteLists();
    const std::string backup = file("backup");
    std::filesystem::create_directories(backup);
    scripted.answerFileDialog(QString::fromStdString(backup + "/Data.abs"));
    window->Backup1->trigger();
    std::ifstream copied(backup + "/kv.ini");
    const std::string text((std::istreambuf_iterator<char>(copied)), {});
    // The data folder no longer holds a kv.ini, so this line can only have come from the moved
    // settings.
    EXPECT_NE(text.find("NavTop=33"), std::string::npos) << text;
}

TEST_F(InstalledCopyTest, LegacyFileInTheDataFolderStartsTheConverterBesideTheProgram) {
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder + "Data.edb") << "old";
    scripted.answerConfirmation(true);
    auto window = startInstalled();
    EXPECT_FALSE(window->appReady());
    ASSERT_EQ(scripted.started.size(), 1u);
    EXPECT_EQ(scripted.started[0].program, "/usr/bin/Migrava");
    EXPECT_EQ(scripted.started[0].arguments, QStringList{"-r"});
}

} // namespace
} // namespace korvane
