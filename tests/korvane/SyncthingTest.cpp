// Two portable Korvane folders kept in step by two real Syncthing instances on loopback
// (scripts/sync-pair): what a user with a vault in a synced folder sees. Syncthing works in
// its own time, so this test waits on the clock, each wait bounded; the times it measured
// are printed.
#include "engine/api/ABSQuery.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/errors/NativeErrors.h"
#include "korvane/data/ConflictCopies.h"
#include "korvane/dialogs/MergeVault.h"
#include "tests/korvane/SitesFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr int kLifetimeSeconds = 300;
constexpr qint64 kPatienceMs = 60000;

bool bindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// A sync port with its API port above it, both free now; drawn at random, so that test runs
// going on at once on the machine rarely reach for the same ones.
int freePorts() {
    std::mt19937 random{std::random_device{}()};
    for (;;) {
        const int port = 2 * std::uniform_int_distribution<int>(10000, 30000)(random);
        if (bindable(port) && bindable(port + 1))
            return port;
    }
}

class SyncthingTest : public test::SitesFixture {
protected:
    ~SyncthingTest() override {
        if (started_)
            syncPair("stop " + quoted(work()));
    }
    static std::string quoted(const std::string& text) { return "'" + text + "'"; }
    std::string work() const { return workDir.path(); }
    std::string vaultA() const { return folderA.file("Data.abs"); }
    std::string vaultB() const { return file("Data.abs"); }
    static int syncPair(const std::string& arguments) {
        const int status = std::system(
            ("bash " + quoted(KORVANE_SOURCE_DIR "/scripts/sync-pair") + " " + arguments).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // True once until() holds; the window's events go on meanwhile, as activations come.
    static bool waitFor(const std::function<bool()>& until, qint64* tookMs = nullptr) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kPatienceMs) {
            QCoreApplication::processEvents();
            if (until()) {
                if (tookMs)
                    *tookMs = timer.elapsed();
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }
    // Starts both instances over B (this fixture's folder) and A; false when Syncthing
    // cannot start here. Ports another program took meanwhile make an instance give up at
    // once: then both start again on others.
    bool startPair() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int portA = freePorts();
            const int portB = freePorts();
            started_ =
                syncPair("start " + quoted(work()) + " " + quoted(folderA.path()) + " " +
                         quoted(folder.path()) + " " + std::to_string(portA) + " " +
                         std::to_string(portB) + " " + std::to_string(kLifetimeSeconds)) == 0;
            if (!started_)
                return false;
            const auto listening = [&](const char* name) {
                return log(name).find("GUI and API listening") != std::string::npos;
            };
            const auto gaveUp = [&](const char* name) {
                return log(name).find("Exiting") != std::string::npos;
            };
            waitFor(
                [&] { return (listening("a") && listening("b")) || gaveUp("a") || gaveUp("b"); });
            if (listening("a") && listening("b") && !gaveUp("a") && !gaveUp("b"))
                return true;
            syncPair("stop " + quoted(work()));
        }
        return false;
    }
    // The log of an instance and what its folder holds, for a failure.
    std::string log(const char* name) const {
        std::string text = bytesOf(work() + "/" + name + ".log") + "\nfolder " + name + ":";
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(name[0] == 'a' ? folderA.path() : folder.path(), error))
            text += " " + entry.path().filename().string();
        try {
            for (const std::string& site : sitesIn(name[0] == 'a' ? vaultA() : vaultB()))
                text += " [" + site + "]";
        } catch (const std::exception& e) {
            text += e.what();
        }
        return text + "\n";
    }

    // The sites of a vault file, read through a connection of its own.
    static std::vector<std::string> sitesIn(const std::string& path) {
        engine::TABSDatabase vault;
        vault.SetDatabaseName("SyncedVault");
        vault.SetDatabaseFileName(path);
        vault.SetPassword("pw");
        vault.SetReadOnly(true);
        vault.SetSilentMode(true);
        vault.Open();
        engine::TABSQuery query;
        query.SetDatabaseName("SyncedVault");
        query.SetSQLText("select Site from Passwords order by Site");
        query.Open();
        std::vector<std::string> sites;
        for (; !query.Eof(); query.Next())
            sites.push_back(query.Fields()[0].AsString());
        query.Close();
        vault.Close();
        return sites;
    }
    // A's user adds a site. Syncthing may put B's copy in place meanwhile: then the engine
    // rightly refuses the write, and the user adds it again to the vault as it is now.
    static void addSiteTo(const std::string& path, const std::string& site) {
        ASSERT_TRUE(waitFor([&] {
            try {
                addSiteOnce(path, site);
                return true;
            } catch (const engine::EABSException& e) {
                if (e.NativeError() != engine::nativeError::FileChangedOnDisk)
                    throw;
                return false;
            }
        })) << site;
    }
    static void addSiteOnce(const std::string& path, const std::string& site) {
        engine::TABSDatabase vault;
        vault.SetDatabaseName("SyncedVault");
        vault.SetDatabaseFileName(path);
        vault.SetPassword("pw");
        vault.SetSilentMode(true);
        vault.Open();
        engine::TABSQuery query;
        query.SetDatabaseName("SyncedVault");
        query.SetSQLText("Insert into Passwords (Site, UserName, Password, Category) values ('" +
                         site + "', 'u', 'p', '00')");
        query.ExecSQL();
        vault.Close();
    }
    static bool sound(const std::string& path) {
        try {
            return engine::CheckDatabaseFile(path, "pw").empty();
        } catch (const std::exception&) {
            return false;
        }
    }
    static bool holds(const std::vector<std::string>& sites, const std::string& site) {
        return std::find(sites.begin(), sites.end(), site) != sites.end();
    }
    static bool fileHolds(const std::string& path, const std::string& site) {
        try {
            return fs::exists(path) && holds(sitesIn(path), site);
        } catch (const std::exception&) {
            return false; // still being written by Syncthing
        }
    }
    // B's window looks at its vault as an activation makes it.
    void activate(TMainFrm& window) {
        window.AppActivated();
        QCoreApplication::processEvents();
    }

    test::TempDir folderA;
    // Keys, configurations and logs: outside both synced folders.
    test::TempDir workDir;
    bool started_ = false;
};

TEST_F(SyncthingTest, ChangesCrossConflictCopiesMergeAndKillsLeaveSoundVaults) {
    auto window = openWith({{"Mail", "me", "m41l"}, {"Shop", "me", "sh0p"}});
    if (!startPair())
        GTEST_SKIP() << "Syncthing cannot start here (scripts/sync-pair start failed): the "
                        "synced-folder scenario was not run";
    const std::vector<std::string> first{"Mail", "Shop"};
    qint64 ms = 0;
    ASSERT_TRUE(waitFor([&] { return fileHolds(vaultA(), "Shop"); }, &ms))
        << "the vault never reached A\n"
        << log("a") << log("b");
    std::printf("[figures] first copy of the vault from B to A: %lld ms\n",
                static_cast<long long>(ms));

    // A site added on A appears in B's running Korvane.
    scripted.messages.clear();
    addSiteTo(vaultA(), "FromA");
    ASSERT_TRUE(waitFor(
        [&] {
            activate(*window);
            return gridSites(*window).contains("FromA");
        },
        &ms))
        << messages().join("\n").toStdString() << log("b");
    std::printf("[figures] site added on A shown in B's Korvane: %lld ms\n",
                static_cast<long long>(ms));
    EXPECT_EQ(gridSites(*window), (QStringList{"FromA", "Mail", "Shop"}));
    EXPECT_EQ(messages().filter("loaded again").size(), 1);

    // Apart, both change; together again, the conflict copy is merged on B with every site.
    // Both instances are stopped: each scans its own change when it starts again, before it
    // hears of the other's.
    ASSERT_EQ(syncPair("stop " + quoted(work())), 0);
    addSiteTo(vaultA(), "OnlyA");
    ASSERT_TRUE(fileHolds(vaultA(), "OnlyA")) << log("a");
    scripted.answerModal(fillEditor({"OnlyB", "me", "0nlyb"}));
    window->AddAc->trigger();
    ASSERT_EQ(syncPair("run " + quoted(work()) + " a"), 0);
    ASSERT_EQ(syncPair("run " + quoted(work()) + " b"), 0);
    std::vector<std::string> copies;
    ASSERT_TRUE(waitFor(
        [&] {
            copies = findConflictCopies(vaultB());
            return !copies.empty() && fileHolds(copies.front(), "Mail");
        },
        &ms))
        << log("b") << log("a");
    std::printf("[figures] conflict copy present on B after reconnecting: %lld ms\n",
                static_cast<long long>(ms));
    activate(*window);
    window->LoginBtnClick();
    scripted.messages.clear();
    scripted.answerConfirmation(true);
    scripted.answerModal(
        [](QDialog& form) { click(dynamic_cast<TMergeVaultFrm&>(form).MergeLnk); });
    scripted.answerConfirmation(true);
    logIn(*window, "pw");
    EXPECT_EQ(gridSites(*window), (QStringList{"FromA", "Mail", "OnlyA", "OnlyB", "Shop"}))
        << messages().join("\n").toStdString();
    EXPECT_TRUE(findConflictCopies(vaultB()).empty());
    ASSERT_TRUE(
        waitFor([&] { return fileHolds(vaultA(), "OnlyA") && fileHolds(vaultA(), "OnlyB"); }, &ms))
        << log("a");
    std::printf("[figures] merged vault from B on A: %lld ms\n", static_cast<long long>(ms));

    // Killed in the middle of passing a change on, either side leaves both vaults sound.
    for (const char* killed : {"b", "a"}) {
        SCOPED_TRACE(killed);
        addSiteTo(vaultA(), std::string("Before kill of ") + killed);
        const std::string incoming = folder.file(".syncthing.Data.abs.tmp");
        waitFor([&] { return fs::exists(incoming) || fileHolds(vaultB(), "Before kill of b"); });
        ASSERT_EQ(syncPair("stop " + quoted(work()) + " " + killed + " KILL"), 0);
        EXPECT_TRUE(sound(vaultA()));
        EXPECT_TRUE(sound(vaultB()));
        ASSERT_EQ(syncPair("run " + quoted(work()) + " " + killed), 0);
    }
    ASSERT_TRUE(waitFor([&] { return fileHolds(vaultB(), "Before kill of a"); }, &ms)) << log("b");
    EXPECT_TRUE(sound(vaultA()));
    EXPECT_TRUE(sound(vaultB()));
    activate(*window);
    EXPECT_TRUE(gridSites(*window).contains("Before kill of a"));
}

} // namespace
} // namespace korvane
