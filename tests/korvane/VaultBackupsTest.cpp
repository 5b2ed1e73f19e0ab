// The main window's automatic backups: once a day at login, before a password change and a
// restore, and what the user is asked when none can be made.
#include "engine/api/DatabaseCheck.h"
#include "tests/korvane/SitesFixture.h"
#include "tests/support/ScopedEnv.h"

#include <filesystem>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

class VaultBackupsTest : public test::SitesFixture {
protected:
    VaultBackupsTest() { ::tzset(); }
    ~VaultBackupsTest() override {
        utc.reset();
        ::tzset();
    }

    // The window on a vault of two sites under "pw", logged in at the test's clock.
    std::unique_ptr<TMainFrm> openOnClock() {
        makeDatabase("pw");
        auto window = start();
        window->setBackupClock([this] { return now; });
        logIn(*window, "pw");
        EXPECT_TRUE(modules.DataMod.Connected());
        // The day's copy is checked once the login is done.
        QCoreApplication::processEvents();
        addSites(sites);
        window->RefreshSiteLists();
        return window;
    }
    void logInAgain(TMainFrm& window) {
        window.LoginBtnClick();
        logIn(window, "pw");
        ASSERT_TRUE(modules.DataMod.Connected());
        QCoreApplication::processEvents();
    }
    std::vector<std::string> copies() {
        AutomaticBackups backups(file("Data.abs"), "", {});
        return backups.copies();
    }
    std::string copyFile(const std::string& copy, const char* name) {
        return file("Backups") + "/" + copy + "/" + name;
    }
    bool opensWith(const std::string& path, const std::string& password) {
        try {
            return engine::CheckDatabaseFile(path, password).empty();
        } catch (const std::exception&) {
            return false;
        }
    }

    std::unique_ptr<test::ScopedEnv> utc = std::make_unique<test::ScopedEnv>("TZ", "UTC");
    // 2027-01-03 10:00:00 UTC.
    Clock::time_point now = Clock::from_time_t(1798934400) + 10h;
    const std::vector<test::SiteRow> sites = {{"Bank", "me", "b4nk"}, {"Mail", "me@x", "m41l"}};
};

TEST_F(VaultBackupsTest, TheFirstLoginOfEachDayMakesOneCopy) {
    auto window = openOnClock();
    EXPECT_EQ(copies(), std::vector<std::string>{"2027-01-03 10.00.00 daily"});
    now += 5h;
    logInAgain(*window);
    EXPECT_EQ(copies().size(), 1u);
    now += 10h; // 01:00 the next day
    // The login waits for the copy, not for its check: the copy counts once checked.
    window->LoginBtnClick();
    logIn(*window, "pw");
    EXPECT_EQ(copies().size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(copies(),
              (std::vector<std::string>{"2027-01-03 10.00.00 daily", "2027-01-04 01.00.00 daily"}));
    // The day's copy holds the vault as the login found it.
    EXPECT_TRUE(bytesOf(copyFile(copies().back(), "Data.abs")) == bytesOf(file("Data.abs")));
    EXPECT_TRUE(scripted.messages.empty()) << messages().join("\n").toStdString();
}

TEST_F(VaultBackupsTest, EachWholeVaultChangeIsPrecededByACopyOfTheVaultBeforeIt) {
    auto window = openOnClock();
    writeFile("kv.ini", "[Main]\nNavTop=7\n");
    const std::string before = bytesOf(file("Data.abs"));

    now += 1min;
    answerPasswordFrm("new pw");
    window->Change1->trigger();
    ASSERT_EQ(copies().back(), "2027-01-03 10.01.00 before password change");
    EXPECT_TRUE(bytesOf(copyFile(copies().back(), "Data.abs")) == before);
    EXPECT_TRUE(bytesOf(copyFile(copies().back(), "kv.ini")) == "[Main]\nNavTop=7\n");
    EXPECT_TRUE(opensWith(copyFile(copies().back(), "Data.abs"), "pw"));
    EXPECT_TRUE(opensWith(file("Data.abs"), "new pw"));

    // Restoring the day's copy (under the old password) is refused before any copy is made;
    // restoring the copy made under the new one is preceded by another copy.
    const std::string changed = bytesOf(file("Data.abs"));
    now += 1min;
    window->Backup1->trigger(); // by hand, into a folder of the user's
    const QString mine = QString::fromStdString(file("mine"));
    std::filesystem::create_directory(mine.toStdString());
    scripted.answerFileDialog(mine + "/Data.abs");
    window->Backup1->trigger();
    addSites({{"Shop", "", "s"}});
    const std::string withShop = bytesOf(file("Data.abs"));
    now += 1min;
    scripted.answerConfirmation(true);
    scripted.answerFileDialog(mine + "/Data.abs");
    window->Restore1->trigger();
    ASSERT_EQ(copies().back(), "2027-01-03 10.03.00 before restore");
    EXPECT_TRUE(bytesOf(copyFile(copies().back(), "Data.abs")) == withShop);
    EXPECT_TRUE(bytesOf(file("Data.abs")) == changed);
    EXPECT_EQ(shownSites(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_EQ(copies().size(), 3u);
    EXPECT_EQ(messages(), QStringList{"Restore will replace all your current passwords and "
                                      "settings with the passwords and settings in your backup "
                                      "folder.  Do you want to go ahead?"});
}

TEST_F(VaultBackupsTest, WithoutACopyTheUserIsToldAndChoosesWhetherTheChangeGoesOn) {
    // The copies cannot be made: a file is where their folder must go.
    writeFile("Backups", "in the way");
    auto window = openOnClock();
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(messages()[0].startsWith("The automatic backup could not be written: "))
        << messages()[0].toStdString();
    EXPECT_TRUE(modules.DataMod.Connected());

    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        scripted.messages.clear();
        answerPasswordFrm("new pw");
        scripted.answerConfirmation(goOn);
        window->Change1->trigger();
        // Going on logs in again, where the day's copy fails as well and says so.
        ASSERT_EQ(scripted.messages.size(), goOn ? 2u : 1u);
        EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Confirmation);
        EXPECT_TRUE(messages()[0].startsWith("The automatic backup could not be written: "));
        EXPECT_TRUE(messages()[0].endsWith("Go on with the password change without a backup?"));
        EXPECT_TRUE(modules.DataMod.Connected());
        window->LoginBtnClick();
        EXPECT_EQ(opensWith(file("Data.abs"), "new pw"), goOn);
        EXPECT_EQ(opensWith(file("Data.abs"), "pw"), !goOn);
        logIn(*window, goOn ? "new pw" : "pw");
    }
}

TEST_F(VaultBackupsTest, RestoreOpensInTheCopiesAndCanTakeBackTheOldestOfThem) {
    writeFile("kv.ini", "[Main]\n");
    // Ten copies, the first of them the day's, of the vault before its sites.
    auto window = openOnClock();
    for (size_t i = 1; i < AutomaticBackups::kKept; ++i) {
        now += 1h;
        addSites({{"Site " + std::to_string(i)}});
        ASSERT_TRUE(window->BackUpBeforeWholeVaultChange("merge"));
    }
    const std::vector<std::string> ten = copies();
    ASSERT_EQ(ten.size(), AutomaticBackups::kKept);
    const std::string oldest = bytesOf(copyFile(ten.front(), "Data.abs"));

    now += 1h;
    scripted.answerConfirmation(true);
    scripted.answerFileDialog(QString::fromStdString(copyFile(ten.front(), "Data.abs")));
    window->Restore1->trigger();
    ASSERT_EQ(scripted.fileDialogs.size(), 1u);
    EXPECT_EQ(scripted.fileDialogs[0].initialFolder.toStdString(), file("Backups") + "/");
    EXPECT_EQ(scripted.messages.size(), 1u) << messages().join("\n").toStdString();
    EXPECT_TRUE(bytesOf(file("Data.abs")) == oldest);
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_EQ(shownSites(), std::vector<std::string>{});
    // The copy taken back stays until a later copy finds it beyond the newest ten.
    EXPECT_EQ(copies().front(), ten.front());
    EXPECT_EQ(copies().size(), AutomaticBackups::kKept + 1);
    now += 1h;
    ASSERT_TRUE(window->BackUpBeforeWholeVaultChange("merge"));
    EXPECT_EQ(copies().size(), AutomaticBackups::kKept);
    EXPECT_EQ(copies().front(), ten[2]);
}

} // namespace
} // namespace korvane
