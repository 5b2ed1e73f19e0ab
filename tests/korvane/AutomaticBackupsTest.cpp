// Automatic backups of a real vault: the newest ten kept, a copy that fails its check
// removed and reported, and a crash at any call leaving the earlier copies whole.
#include "platform/os/AutomaticBackups.h"

#include "korvane/data/DataModules.h"
#include "tests/korvane/VaultContents.h"
#include "tests/support/FileText.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

using test::readText;

// Returns the permission bits alone: the mask drops the file type, so a folder and a file both
// compare directly with values such as 0700 and 0600.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

class AutomaticBackupsTest : public testing::Test {
protected:
    // The member initialiser of utc has set TZ by the time this body runs, so tzset makes the C
    // library take up UTC, the zone of the folder names expected below.
    AutomaticBackupsTest() { ::tzset(); }
    // Members are destroyed after this body, so utc is reset by hand first; tzset then reads the
    // environment without the override, and later tests do not keep UTC.
    ~AutomaticBackupsTest() override {
        utc.reset();
        ::tzset();
    }

    // A real vault under password holding a few sites, at path.
    void makeVault(const std::string& path) {
        test::createVault(modules, path, password);
        for (const char* site : {"Bank", "Mail", "Shop"}) {
            modules.PasswordMod.Insert();
            modules.PasswordMod.SetSite(site);
            modules.PasswordMod.SetPassword(SecretString(std::string("secret of ") + site));
            modules.PasswordMod.Post();
        }
        modules.DataMod.Close();
    }
    std::vector<std::string> realCheck(const std::string& path) {
        return TDataMod::CheckFile(path, password);
    }
    // Advances now before returning it, so the first copy is stamped 09:00, not 08:00, and
    // successive copies get distinct, rising times.
    Clock::time_point tick() { return now += 1h; }

    std::unique_ptr<test::ScopedEnv> utc = std::make_unique<test::ScopedEnv>("TZ", "UTC");
    test::TempDir folder;
    TDataModules modules;
    const std::string password = "master";
    // 2027-01-03 08:00:00 UTC; every copy is made an hour after the one before.
    Clock::time_point now = Clock::from_time_t(1798934400) + 8h;
};

TEST_F(AutomaticBackupsTest, TheEleventhCopyRemovesTheOldestOnceItPassedItsCheck) {
    const std::string vault = folder.file("Data.abs"), settings = folder.file("kv.ini");
    makeVault(vault);
    std::ofstream(settings) << "[Main]\nNavTop=7\n";
    AutomaticBackups backups(
        vault, settings, [&](const std::string& path) { return realCheck(path); },
        [&] { return tick(); });

    std::vector<std::string> made;
    // Eleven calls are one more than the limit: the copy named daily is made at 09:00 and ten
    // named before restore follow from 10:00 to 19:00, so the last call has to push out made[0].
    for (int i = 0; i < 11; ++i)
        made.push_back(backups.make(i == 0 ? "daily" : "before restore"));

    EXPECT_EQ(made[0], folder.file("Backups/2027-01-03 09.00.00 daily/"));
    EXPECT_EQ(made[10], folder.file("Backups/2027-01-03 19.00.00 before restore/"));
    std::vector<std::string> expected;
    // make returns a path ending in a slash, whose own filename() is empty; parent_path() drops
    // the slash, so filename() then gives the folder name that copies() lists. The comparison also
    // fixes the order, oldest first.
    for (size_t i = 1; i < made.size(); ++i)
        expected.push_back(std::filesystem::path(made[i]).parent_path().filename().string());
    EXPECT_EQ(backups.copies(), expected);
    EXPECT_FALSE(std::filesystem::exists(made[0]));
    EXPECT_EQ(modeOf(folder.file("Backups")), 0700u);
    for (size_t i = 1; i < made.size(); ++i) {
        EXPECT_EQ(readText(made[i] + "Data.abs"), readText(vault));
        EXPECT_EQ(readText(made[i] + "kv.ini"), "[Main]\nNavTop=7\n");
        EXPECT_EQ(modeOf(made[i] + "Data.abs"), 0600u);
        EXPECT_EQ(modeOf(made[i] + "kv.ini"), 0600u);
        EXPECT_EQ(modeOf(made[i]), 0700u);
    }

    // Two copies in the same second for the same occasion keep apart.
    auto sameSecond = [&] { return now; };
    // The clock stands still at 19:00, where the eleven ticks left it. The empty settings path
    // means that a copy holds the vault alone, which the last expectation checks.
    AutomaticBackups again(
        vault, "", [&](const std::string& p) { return realCheck(p); }, sameSecond);
    const std::string first = again.make("before merge");
    EXPECT_NE(again.make("before merge"), first);
    EXPECT_FALSE(std::filesystem::exists(again.make("x") + "kv.ini"));
}

TEST_F(AutomaticBackupsTest, ACopyThatFailsItsCheckIsRemovedAndReportedAndNothingElseGoes) {
    const std::string vault = folder.file("Data.abs");
    makeVault(vault);
    AutomaticBackups good(
        vault, "", [&](const std::string& p) { return realCheck(p); }, [&] { return tick(); });
    // Fills the folder to its limit, so the failing copy would be one too many. If an old copy
    // were removed before the new one had passed, the comparison with before would show it.
    for (size_t i = 0; i < AutomaticBackups::kKept; ++i)
        good.make("daily");
    const std::vector<std::string> before = good.copies();

    // damage is applied to the written copy just before the check, and checkWith is the password
    // for that check, so one row can spoil the bytes and another the password.
    struct Case {
        const char* fault;
        std::function<void(const std::string& copy)> damage;
        std::string checkWith;
    };
    const std::vector<Case> cases = {
        // A page of the copy that did not reach the disk as written.
        {"damaged page",
         [](const std::string& copy) {
             // Opening for both reading and writing keeps the existing contents, where an
             // output-only stream would truncate them. The 512 bytes land in the middle: in a copy
             // of 8192 bytes, at offsets 4096 to 4607.
             std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(copy) / 2));
             file << std::string(512, '\x5a');
         },
         password},
        // A copy that does not open under the password it is checked with.
        {"does not open", [](const std::string&) {}, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        AutomaticBackups failing(
            vault, "",
            [&](const std::string& copy) {
                c.damage(copy);
                return TDataMod::CheckFile(copy, c.checkWith);
            },
            [&] { return tick(); });
        try {
            failing.make("before password change");
            ADD_FAILURE() << "no failure reported";
        } catch (const EBackupFailed& error) {
            EXPECT_NE(std::string(error.what()).find("failed its integrity check"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(failing.copies(), before);
        // Counts the raw folder entries, so that a leftover which copies() might pass over is
        // noticed too.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("Backups")),
                                std::filesystem::directory_iterator()),
                  static_cast<long>(before.size()));
    }
}

TEST_F(AutomaticBackupsTest, MadeTodayFollowsTheLocalDay) {
    const std::string vault = folder.file("Data.abs");
    makeVault(vault);
    Clock::time_point at = now + 15h + 59min; // 23:59 UTC
    AutomaticBackups backups(
        vault, "", [&](const std::string& p) { return realCheck(p); }, [&] { return at; });
    EXPECT_FALSE(backups.madeToday());
    backups.make("daily");
    EXPECT_TRUE(backups.madeToday());
    at += 2min;
    // Two minutes after 23:59 on the 3rd is 00:01 on the 4th, so the copy already belongs to the
    // day before.
    EXPECT_FALSE(backups.madeToday());
    // The same moment is the previous day a few hours west.
    test::ScopedEnv west("TZ", "America/New_York");
    ::tzset();
    // New York is five hours behind UTC in January, so 00:01 on the 4th is 19:01 on the 3rd there,
    // the day of the copy.
    EXPECT_TRUE(backups.madeToday());
}

// Replays one backup from the same starting disk, crashing at the first call, then the second, and
// so on, until a run finishes before its crash point comes.
TEST_F(AutomaticBackupsTest, ACrashAtAnyCallKeepsTheEarlierCopiesWhole) {
    const std::string real = folder.file("made.abs");
    makeVault(real);
    const std::string vaultBytes = readText(real);
    const std::string vault = "data/Data.abs", settings = "data/kv.ini";
    // The real integrity check, on the bytes the disk in memory holds.
    auto checkOn = [&](test::MemoryFileSystem& disk) {
        // The init-capture keeps a pointer to the disk, which must outlive the returned callback.
        // The bytes go through a real file because realCheck is given a path; the temporary stream
        // closes at the end of its statement, before the check reads.
        return [&, disk = &disk](const std::string& path) {
            const std::string copy = folder.file("checked.abs");
            std::ofstream(copy, std::ios::binary | std::ios::trunc) << disk->text(path);
            return realCheck(copy);
        };
    };

    test::MemoryFileSystem prepared;
    prepared.putDurable(vault, vaultBytes);
    prepared.putDurable(settings, "[Main]\n");
    AutomaticBackups filling(
        vault, settings, checkOn(prepared), [&] { return tick(); }, prepared);
    for (size_t i = 0; i < AutomaticBackups::kKept; ++i)
        filling.make("daily");
    const std::vector<std::string> earlier = filling.copies();
    const auto files = prepared.durableFiles();

    int crashes = 0;
    bool sawOldestRemoved = false;
    for (int crashAt = 1;; ++crashAt) {
        SCOPED_TRACE(crashAt);
        test::MemoryFileSystem disk;
        for (const auto& [path, bytes] : files)
            disk.putDurable(path, bytes);
        disk.injectFault(test::MemoryFileSystem::Fault::Crash, crashAt);
        // now is not advanced in this loop, so each run starts at the same time, an hour after the
        // newest earlier copy.
        Clock::time_point at = now + 1h;
        AutomaticBackups backups(
            vault, settings, checkOn(disk), [&] { return at; }, disk);
        try {
            backups.make("before restore");
        } catch (const test::SimulatedCrash&) {
        }
        // No crash means that make needed fewer than crashAt calls, so each of its calls has had
        // its turn.
        if (!disk.crashed())
            break;
        ++crashes;
        disk.reboot();

        const std::vector<std::string> left = backups.copies();
        // One more than the limit is allowed here: a crash between finishing the new copy and
        // removing the oldest leaves both.
        ASSERT_GE(left.size(), AutomaticBackups::kKept);
        // Only the oldest may be gone, and only when the new copy took its place.
        for (size_t i = 1; i < earlier.size(); ++i)
            EXPECT_TRUE(std::find(left.begin(), left.end(), earlier[i]) != left.end()) << i;
        for (const std::string& name : left) {
            const std::string copy = "data/Backups/" + name + "/";
            EXPECT_EQ(disk.text(copy + "Data.abs"), vaultBytes) << name;
            EXPECT_EQ(disk.text(copy + "kv.ini"), "[Main]\n") << name;
        }
        sawOldestRemoved =
            sawOldestRemoved || std::find(left.begin(), left.end(), earlier[0]) == left.end();

        // The next backup clears what the crash left and keeps ten again.
        at += 1h;
        backups.make("daily");
        EXPECT_EQ(backups.copies().size(), AutomaticBackups::kKept);
        EXPECT_EQ(disk.listFolder("data/Backups").size(), AutomaticBackups::kKept);
    }
    // The loop would also end, with nothing checked, if the first run met no crash. The next
    // expectation makes sure that some crash came after the oldest copy had gone.
    EXPECT_GE(crashes, 10);
    EXPECT_TRUE(sawOldestRemoved);
}

} // namespace
} // namespace korvane
