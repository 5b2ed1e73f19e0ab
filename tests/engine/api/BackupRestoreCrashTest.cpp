// A backup or a restore cut short at any call leaves each file whole: the vault and its
// backup each hold the old or the new copy, every row, and pass the check; and a journal
// that belonged to the file replaced never stands beside the copy that took its place.
#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "engine/api/DatabaseCheck.h"
#include "tests/engine/api/SitesVault.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>

namespace korvane::engine::test {
namespace {

using korvane::test::MemoryFileSystem;
using korvane::test::SimulatedCrash;

constexpr char kVault[] = "/program/Data.abs";
constexpr char kBackup[] = "/backups/Data.abs";
constexpr char kPassword[] = "master";
// What a change of the replaced file cut off in the middle would have left beside it.
constexpr char kForeignJournal[] = "a journal of the file replaced";

std::string journalOf(const std::string& path) {
    return path + "-journal";
}

void setUp(TABSDatabase& database, const std::string& path) {
    setUpVault(database, path, kPassword);
}

// The bytes of a vault holding sites.
std::string makeVault(const std::vector<std::string>& sites) {
    MemoryFileSystem fs;
    createSitesVault(fs, kVault, kPassword, sites);
    return fs.text(kVault);
}

// The sites of the file at path, after it passed the whole check.
std::vector<std::string> sitesOfSoundFile(MemoryFileSystem& fs, const std::string& path) {
    TABSDatabase database(fs);
    setUp(database, path);
    database.Open();
    EXPECT_EQ(CheckDatabase(database), std::vector<std::string>{});
    auto table = sitesTable();
    table->Open();
    return sitesIn(*table);
}

struct Operation {
    const char* name;
    // The file the operation replaces, and the one it copies.
    const char* target;
    const char* source;
    bool (*run)(TABSDatabase& vault);
};

void PrintTo(const Operation& operation, std::ostream* out) {
    *out << operation.name;
}

const Operation kOperations[] = {
    {"backup", kBackup, kVault,
     [](TABSDatabase& vault) {
         vault.BackupTo(kBackup);
         return true;
     }},
    {"restore", kVault, kBackup, [](TABSDatabase& vault) { return vault.RestoreFrom(kBackup); }},
};

struct Cut {
    MemoryFileSystem::Fault fault;
    bool unsyncedSurvive;
    const char* name;
};

const Cut kCuts[] = {
    {MemoryFileSystem::Fault::Fail, true, "I/O error"},
    {MemoryFileSystem::Fault::Crash, false, "crash, unsynced writes lost"},
    {MemoryFileSystem::Fault::TornCrash, true, "crash, unsynced and torn writes kept"},
};

class BackupRestoreCrashTest : public testing::TestWithParam<Operation> {
protected:
    // The target holds the old copy with a journal beside it, the source the new one.
    void putFiles(MemoryFileSystem& fs) const {
        fs.putDurable(GetParam().target, oldCopy);
        fs.putDurable(journalOf(GetParam().target), kForeignJournal);
        fs.putDurable(GetParam().source, newCopy);
    }

    const std::vector<std::string> oldSites = {"Bank", "Mail", "Shop"};
    const std::vector<std::string> newSites = {"Forum", "Library"};
    const std::string oldCopy = makeVault(oldSites);
    const std::string newCopy = makeVault(newSites);
};

TEST_P(BackupRestoreCrashTest, EveryCutLeavesTheOldOrTheNewCopyWholeAndNoForeignJournal) {
    const Operation& operation = GetParam();
    int calls = 0;
    {
        MemoryFileSystem fs;
        putFiles(fs);
        TABSDatabase vault(fs);
        setUp(vault, kVault);
        const int before = fs.mutatingCalls();
        ASSERT_TRUE(operation.run(vault));
        calls = fs.mutatingCalls() - before;
        fs.reboot();
        EXPECT_EQ(fs.text(operation.target), newCopy);
        EXPECT_EQ(fs.text(operation.source), newCopy);
        EXPECT_FALSE(fs.exists(journalOf(operation.target)));
        EXPECT_EQ(fs.text(journalOf(operation.target) + ".set-aside"), kForeignJournal);
        EXPECT_FALSE(fs.exists(std::string(operation.target) + ".part"));
    }
    // The set-aside, the copy's create, write, sync and its rename over the target.
    ASSERT_GE(calls, 5);

    for (const Cut& cut : kCuts) {
        for (int k = 1; k <= calls; ++k) {
            SCOPED_TRACE(std::string(cut.name) + " at call " + std::to_string(k));
            MemoryFileSystem fs;
            putFiles(fs);
            fs.injectFault(cut.fault, k);
            {
                TABSDatabase vault(fs);
                setUp(vault, kVault);
                try {
                    operation.run(vault);
                    ADD_FAILURE() << "the operation carried on past the cut";
                } catch (const SimulatedCrash&) {
                    EXPECT_NE(cut.fault, MemoryFileSystem::Fault::Fail);
                } catch (const std::exception& e) {
                    EXPECT_EQ(cut.fault, MemoryFileSystem::Fault::Fail) << e.what();
                }
            }
            fs.reboot([&](const std::string&) { return cut.unsyncedSurvive; });

            const std::string left = fs.text(operation.target);
            ASSERT_TRUE(left == oldCopy || left == newCopy);
            if (left == newCopy) {
                EXPECT_FALSE(fs.exists(journalOf(operation.target)));
            }
            EXPECT_EQ(fs.text(operation.source), newCopy);
            EXPECT_EQ(sitesOfSoundFile(fs, operation.target),
                      left == oldCopy ? oldSites : newSites);

            // What the cut left behind does not stand in the way of the next try.
            fs.clearFault();
            TABSDatabase again(fs);
            setUp(again, kVault);
            EXPECT_TRUE(operation.run(again));
            EXPECT_EQ(fs.text(operation.target), newCopy);
            EXPECT_FALSE(fs.exists(journalOf(operation.target)));
            if (HasFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, BackupRestoreCrashTest, testing::ValuesIn(kOperations),
                         [](const testing::TestParamInfo<Operation>& testCase) {
                             return std::string(testCase.param.name);
                         });

} // namespace
} // namespace korvane::engine::test
