// A password change cut short at any write, sync, mode copy, rename or removal leaves the
// vault whole: it opens under the old password or the new one, with every row, and passes
// the check.
#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/Files.h"
#include "tests/engine/api/SitesVault.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>
#include <optional>

namespace korvane::engine::test {
namespace {

using korvane::test::MemoryFileSystem;
using korvane::test::SimulatedCrash;

constexpr char kPath[] = "/vault/Data.abs";
constexpr char kOld[] = "old secret";
constexpr char kNew[] = "new secret";

std::vector<std::string> expectedSites() {
    std::vector<std::string> sites;
    for (int i = 10; i < 22; ++i)
        sites.push_back("site " + std::to_string(i));
    return sites;
}

// The database "Vault" on fs, as the programs set it up.
void setUp(TABSDatabase& database, const std::string& password) {
    setUpVault(database, kPath, password);
}

// A vault under the old password: a table with a primary index and a few rows.
std::vector<uint8_t> makeVault() {
    MemoryFileSystem fs;
    createSitesVault(fs, kPath, kOld, expectedSites(), SiteIndex::Primary);
    return fs.contents(kPath);
}

// The vault on disk, synced, in a file system of its own.
void putVault(MemoryFileSystem& fs, const std::vector<uint8_t>& vault) {
    auto file = fs.create(kPath, FileShare::Exclusive);
    file->writeAt(vault.data(), vault.size(), 0);
    file->sync();
    fs.syncFolder(folderOf(kPath));
}

// The password the file opens with, or nothing when it opens with neither.
std::optional<std::string> passwordOfFile(MemoryFileSystem& fs) {
    for (const char* password : {kOld, kNew}) {
        TABSDatabase database(fs);
        setUp(database, password);
        try {
            database.Open();
            return password;
        } catch (const EABSException& e) {
            if (e.NativeError() != nativeError::IncorrectPassword)
                throw;
        }
    }
    return std::nullopt;
}

// The sites in index order, and the problems the whole check finds.
std::pair<std::vector<std::string>, std::vector<std::string>>
contents(MemoryFileSystem& fs, const std::string& password) {
    TABSDatabase database(fs);
    setUp(database, password);
    database.Open();
    std::vector<std::string> sites;
    {
        auto table = sitesTable();
        table->SetIndexFieldNames("Site");
        table->Open();
        sites = sitesIn(*table);
    }
    return {sites, CheckDatabase(database)};
}

struct CutCase {
    MemoryFileSystem::Fault fault;
    bool unsyncedSurvive;
    // Whether a change tried again afterwards must go through.
    bool changeAgain;
    const char* name;
};

// Nothing of the copy (neither it nor its journal) is beside the vault, nor the replaced
// file's journal.
bool onlyTheVaultIsLeft(MemoryFileSystem& fs) {
    const std::string vault = kPath;
    for (const std::string& name : {vault + ".tmp", vault + ".tmp-journal",
                                    vault + ".tmp-journal-foreign", vault + "-journal"})
        if (fs.exists(name)) {
            ADD_FAILURE() << name << " is left";
            return false;
        }
    return fs.exists(vault);
}

TEST(PasswordChangeCrashTest, EveryCutLeavesTheOldOrTheNewVaultWhole) {
    const std::vector<uint8_t> vault = makeVault();
    int callsPerChange = 0;
    {
        MemoryFileSystem fs;
        putVault(fs, vault);
        int before = fs.mutatingCalls();
        TABSDatabase database(fs);
        setUp(database, kOld);
        ASSERT_EQ(database.ChangePassword(kNew), "");
        callsPerChange = fs.mutatingCalls() - before;
        EXPECT_EQ(passwordOfFile(fs), kNew);
        EXPECT_TRUE(onlyTheVaultIsLeft(fs));
    }
    ASSERT_GT(callsPerChange, 20);

    // A torn crash is a plain one except at a write, where half of it stays.
    const CutCase cases[] = {
        {MemoryFileSystem::Fault::Fail, true, true, "I/O error"},
        {MemoryFileSystem::Fault::Crash, false, true, "crash, unsynced writes lost"},
        {MemoryFileSystem::Fault::TornCrash, true, true, "crash, unsynced and torn writes kept"},
    };
    for (const CutCase& c : cases) {
        for (int k = 1; k <= callsPerChange; ++k) {
            SCOPED_TRACE(std::string(c.name) + " at call " + std::to_string(k));
            MemoryFileSystem fs;
            putVault(fs, vault);
            fs.injectFault(c.fault, k);
            std::string passwordHeld;
            {
                TABSDatabase database(fs);
                setUp(database, kOld);
                try {
                    // An I/O error may come back as the log of what went wrong; after a
                    // crash nothing may carry on.
                    database.ChangePassword(kNew);
                    EXPECT_FALSE(fs.crashed()) << "the change carried on after a crash";
                } catch (const SimulatedCrash&) {
                    EXPECT_TRUE(fs.crashed());
                } catch (const Exception& e) {
                    EXPECT_EQ(c.fault, MemoryFileSystem::Fault::Fail) << e.Message();
                }
                passwordHeld = database.Password();
            }
            fs.reboot([&](const std::string&) { return c.unsyncedSurvive; });

            std::optional<std::string> password = passwordOfFile(fs);
            ASSERT_TRUE(password.has_value());
            // A process that lives on must know which password its file now has.
            if (c.fault == MemoryFileSystem::Fault::Fail) {
                EXPECT_EQ(*password, passwordHeld);
            }
            auto [sites, problems] = contents(fs, *password);
            EXPECT_EQ(sites, expectedSites());
            EXPECT_TRUE(problems.empty()) << problems.front();

            // What the cut left behind does not stand in the way of the next change.
            if (c.changeAgain) {
                TABSDatabase again(fs);
                setUp(again, *password);
                EXPECT_EQ(again.ChangePassword(kNew), "");
                EXPECT_EQ(passwordOfFile(fs), kNew);
                EXPECT_TRUE(onlyTheVaultIsLeft(fs));
            }
            if (HasFailure())
                return;
        }
    }
}

} // namespace
} // namespace korvane::engine::test
