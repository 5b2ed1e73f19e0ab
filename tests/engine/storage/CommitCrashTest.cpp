/*
 * Proves that a commit cut off at any file-changing call leaves the database as it was before or
 * after that commit. A fault-free reference run plays a fixed script, takes a text snapshot after
 * each commit and counts the file-changing calls. Then, for each fault case and each call number,
 * a new in-memory file system replays the script with the fault at that call, reboots and reopens
 * the database. The snapshot must match one of the two reference states around the step that was
 * cut. This works only while the script and its payloads are fully repeatable, since call numbers
 * and states come from another run.
 */
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/IntegrityCheck.h"
#include "engine/storage/InternalFile.h"
#include "engine/storage/RollbackJournal.h"
#include "engine/storage/TableListFile.h"
#include "platform/os/Exception.h"
#include "tests/engine/storage/TestDatabase.h"
#include "tests/support/MemoryFileSystem.h"

#include <functional>
#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using korvane::test::MemoryFileSystem;
using korvane::test::SimulatedCrash;

constexpr char kPath[] = "/db/Data.abs";

// Repeatable filler: the same size and seed give the same bytes in every run, which the snapshot
// comparison depends on. The unsigned arithmetic wraps, and each byte comes from bits 16 to 23 of
// the new seed. Seed 1 becomes 1103527590, which shifts down to 16838 and gives a first byte of
// 198.
std::vector<uint8_t> payload(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

// Creates the table's three internal files first, because the catalogue entry added last records
// the page number each Create returned. All of it stays in the session until the caller applies
// the changes.
void addTable(StorageSession& session, TABSTableListFile& list, const std::string& name,
              size_t size, uint32_t seed) {
    int32_t id = session.GetNextObjectID();
    int32_t locks =
        TABSInternalDBDirectAccessFile::Create(session, PageType::TableLocks, id, 500 * 12);
    int32_t meta = TABSInternalDBTransactedAccessFile::Create(session, PageType::TableMetaData, id,
                                                              TABSCompressionAlgorithm::ZLIB);
    TABSInternalDBTransactedAccessFile(session, meta, PageType::TableMetaData)
        .WriteCompressed(payload(size, seed));
    int32_t counters =
        TABSInternalDBTransactedAccessFile::Create(session, PageType::TableMostUpdated, id);
    TABSInternalDBTransactedAccessFile(session, counters, PageType::TableMostUpdated)
        .Write(payload(16, seed));
    list.AddTable(id, name, locks, counters, meta);
}

// The catalogue entry is left alone, so the definition must stay reachable from the same first
// page however much its chain grows or shrinks.
void rewriteTable(StorageSession& session, TABSTableListFile& list, const std::string& name,
                  size_t size, uint32_t seed) {
    auto item = list.OpenTable(name);
    TABSInternalDBTransactedAccessFile(session, item->metaDataFilePageNo, PageType::TableMetaData)
        .WriteCompressed(payload(size, seed));
}

void deleteTable(StorageSession& session, TABSTableListFile& list, const std::string& name) {
    // Fetch the entry before anything is deleted: it is the source of the three page numbers used
    // below.
    auto item = list.OpenTable(name);
    TABSInternalDBTransactedAccessFile(session, item->locksFilePageNo, PageType::TableLocks)
        .Delete();
    TABSInternalDBTransactedAccessFile(session, item->metaDataFilePageNo, PageType::TableMetaData)
        .Delete();
    TABSInternalDBTransactedAccessFile(session, item->mostUpdatedFilePageNo,
                                       PageType::TableMostUpdated)
        .Delete();
    list.RemoveTable(name);
}

using Step = std::function<void(StorageSession&, TABSTableListFile&)>;

// Each step is one commit; together they grow the file, reuse and free pages, grow and
// shrink chains, change the catalogue and cut free pages off the end.
const std::vector<Step>& script() {
    // The steps build on each other and must run in order from a new database: step 4 rewrites
    // "Renamed", a name that exists only after step 3.
    static const std::vector<Step> steps = {
        [](auto& s, auto& l) {
            addTable(s, l, "Alpha", 3000, 1);
            addTable(s, l, "Beta", 6000, 2);
        },
        [](auto& s, auto& l) { rewriteTable(s, l, "Alpha", 12000, 3); },
        [](auto& s, auto& l) {
            deleteTable(s, l, "Beta");
            l.RenameTable("Alpha", "Renamed");
        },
        [](auto& s, auto& l) {
            addTable(s, l, "Gamma", 30000, 4);
            rewriteTable(s, l, "Renamed", 100, 5);
        },
        [](auto& s, auto& l) { deleteTable(s, l, "Gamma"); },
        [](auto& s, auto&) { s.pageManager().TruncateDatabase(); },
    };
    return steps;
}

// Everything a reader of the file can see: tables, identifiers and definitions.
std::string snapshot(TABSDatabaseFile& file) {
    // Reads through a session of its own, so in the reference run it does not share the session
    // that made the changes. The text follows catalogue order; after the first step it starts with
    // "Alpha#1:" and the 3000 bytes of that definition.
    StorageSession session(file.pageManager());
    TABSTableListFile list(session, file.tableListPageNo());
    std::string text;
    for (const auto& item : list.Items()) {
        auto content = TABSInternalDBTransactedAccessFile(session, item.metaDataFilePageNo,
                                                          PageType::TableMetaData)
                           .ReadDecompressed();
        text += item.tableName + "#" + std::to_string(item.tableId) + ":" +
                std::string(content.begin(), content.end()) + ";";
    }
    return text;
}

// Which files keep the writes that were not synced when the power went.
enum class Survivors { None, All, DatabaseOnly, JournalOnly };

struct CrashCase {
    MemoryFileSystem::Fault fault;
    Survivors unsynced;
    const char* name;
};

// Passed to the reboot as the per-path decision. Any path other than the database counts as the
// journal.
bool keeps(Survivors survivors, const std::string& path) {
    switch (survivors) {
    case Survivors::None:
        return false;
    case Survivors::All:
        return true;
    case Survivors::DatabaseOnly:
        return path == kPath;
    case Survivors::JournalOnly:
        return path != kPath;
    }
    return false;
}

class CommitCrashTest : public ::testing::TestWithParam<std::string> {
protected:
    std::unique_ptr<TABSDatabaseFile> open(MemoryFileSystem& fs) {
        return openDatabase(fs, kPath, GetParam());
    }
    void create(MemoryFileSystem& fs) { createDatabase(fs, kPath, GetParam()); }
    // Runs the script; returns the step (1-based) that was cut off, or 0.
    size_t runScript(MemoryFileSystem& fs) {
        // Declared outside the try block so the handlers can still read it. A fault while opening
        // would also return 0, the same as a complete run, so the caller treats 0 as a failure.
        size_t step = 0;
        try {
            auto file = open(fs);
            auto session = file->Connect();
            TABSTableListFile list(*session, file->tableListPageNo());
            for (step = 1; step <= script().size(); ++step) {
                script()[step - 1](*session, list);
                session->ApplyChanges();
            }
            return 0;
        } catch (const SimulatedCrash&) {
            // By now unwinding has destroyed the list, session and file, so nothing holds the
            // database open when the caller reboots.
            return step;
        } catch (const Exception&) {
            return step;
        }
    }
};

TEST_P(CommitCrashTest, EveryCutLeavesTheStateBeforeOrAfterTheCommit) {
    std::vector<std::string> states;
    int callsPerRun = 0;
    {
        MemoryFileSystem fs;
        create(fs);
        // Counting starts after creation because the fault is also injected after creation; call k
        // must mean the same call in both runs.
        int before = fs.mutatingCalls();
        // Index 0 is the empty database and index n the state after step n.
        states.push_back(snapshot(*open(fs)));
        auto file = open(fs);
        auto session = file->Connect();
        TABSTableListFile list(*session, file->tableListPageNo());
        for (const Step& step : script()) {
            step(*session, list);
            session->ApplyChanges();
            states.push_back(snapshot(*file));
        }
        callsPerRun = fs.mutatingCalls() - before;
    }
    // Guards against a run that counts almost nothing, which would leave the loops below with
    // little or nothing to test.
    ASSERT_GT(callsPerRun, 50);

    const CrashCase cases[] = {
        {MemoryFileSystem::Fault::Fail, Survivors::All, "I/O error"},
        {MemoryFileSystem::Fault::Crash, Survivors::None, "crash, unsynced writes lost"},
        {MemoryFileSystem::Fault::Crash, Survivors::All, "crash, unsynced writes kept"},
        {MemoryFileSystem::Fault::Crash, Survivors::DatabaseOnly,
         "crash, only the database's unsynced writes kept"},
        {MemoryFileSystem::Fault::Crash, Survivors::JournalOnly,
         "crash, only the journal's unsynced writes kept"},
        {MemoryFileSystem::Fault::TornCrash, Survivors::All, "torn write, kept"},
    };
    for (const CrashCase& c : cases) {
        for (int k = 1; k <= callsPerRun; ++k) {
            SCOPED_TRACE(std::string(c.name) + " at call " + std::to_string(k));
            MemoryFileSystem fs;
            create(fs);
            fs.injectFault(c.fault, k);
            size_t cut = runScript(fs);
            ASSERT_GT(cut, 0u);
            fs.reboot([&](const std::string& path) { return keeps(c.unsynced, path); });
            auto file = open(fs);
            std::string state = snapshot(*file);
            // With step 3 cut, states[2] is the state before its commit and states[3] the one
            // after; anything else is a partial commit.
            EXPECT_TRUE(state == states[cut - 1] || state == states[cut])
                << "step " << cut << " gave " << state.substr(0, 60);
            std::vector<std::string> problems = CheckIntegrity(*file);
            // The message is evaluated only when the check fails, so front() is reached only with
            // at least one problem in the list.
            EXPECT_TRUE(problems.empty()) << problems.front();
            // Kept for the next commit, with nothing in it to apply.
            const std::string journal = RollbackJournal::pathFor(kPath);
            EXPECT_FALSE(fs.exists(journal) && RollbackJournal::load(fs, journal));
            // EXPECT failures do not end the test, so stop here instead of repeating the same
            // failure for hundreds of later calls.
            if (HasFailure())
                return;
        }
    }
}

// The parameter is the password used to create and open the file, so the whole set of cuts runs
// once for each value.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, CommitCrashTest, ::testing::Values("", "Secret"),
                         plainOrEncrypted);

} // namespace
} // namespace korvane::engine
