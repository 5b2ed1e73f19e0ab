/*
 * Checks which database a leftover rollback journal is applied to. databaseWithJournal crashes a
 * commit at the point where a complete journal is left behind. The tests then open either the same
 * database, which is rolled back and loses its journal, or other bytes put in its place, where
 * opening fails with ForeignJournal and the journal is kept under a new name. The last test covers
 * the crash rules of MemoryFileSystem itself, on which the others rely.
 */
#include "MemoryFileSystem.h"
#include "engine/errors/StorageErrors.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/IntegrityCheck.h"
#include "engine/storage/InternalFile.h"
#include "engine/storage/RollbackJournal.h"
#include "engine/storage/TableListFile.h"

#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using test::MemoryFileSystem;
using test::SimulatedCrash;

constexpr char kPath[] = "/db/Data.abs";
const std::string kJournal = RollbackJournal::pathFor(kPath);

class JournalOwnershipTest : public ::testing::TestWithParam<std::string> {
protected:
    void create(MemoryFileSystem& fs) {
        CreateDatabaseRequest request;
        request.fileName = kPath;
        request.password = GetParam();
        TABSDatabaseFile::CreateDatabase(request, 500, fs);
    }
    std::unique_ptr<TABSDatabaseFile> open(MemoryFileSystem& fs) {
        auto file = std::make_unique<TABSDatabaseFile>(fs);
        OpenDatabaseRequest request;
        request.fileName = kPath;
        request.password = GetParam();
        file->Open(request);
        return file;
    }
    // Commits the catalogue entry of one more table.
    void addTable(MemoryFileSystem& fs, const std::string& name) {
        auto file = open(fs);
        auto session = file->Connect();
        TABSTableListFile list(*session, file->tableListPageNo());
        int32_t id = session->GetNextObjectID();
        int32_t locks =
            TABSInternalDBDirectAccessFile::Create(*session, PageType::TableLocks, id, 500 * 12);
        int32_t meta = TABSInternalDBTransactedAccessFile::Create(
            *session, PageType::TableMetaData, id, TABSCompressionAlgorithm::ZLIB);
        TABSInternalDBTransactedAccessFile(*session, meta, PageType::TableMetaData)
            .WriteCompressed(std::vector<uint8_t>(100, static_cast<uint8_t>(name.size())));
        int32_t counters =
            TABSInternalDBTransactedAccessFile::Create(*session, PageType::TableMostUpdated, id);
        // The entry takes the numbers returned by the three Create calls, so those files have to
        // exist first. ApplyChanges then commits the files and the entry together.
        list.AddTable(id, name, locks, counters, meta);
        session->ApplyChanges();
    }
    // A database with tables "A" and then "B", the second commit cut off by a crash at the
    // first write after its journal became durable: the journal is complete and the file
    // untouched. before holds the file as the first commit left it.
    void databaseWithJournal(MemoryFileSystem& fs, std::vector<uint8_t>& before) {
        // k counts only the mutating calls of the second addTable, since injectFault counts on
        // from the calls already made. Each round starts from an empty file system, so nothing a
        // crashed round left behind reaches the next.
        for (int k = 1; k < 100; ++k) {
            fs = MemoryFileSystem();
            create(fs);
            addTable(fs, "A");
            before = fs.contents(kPath);
            fs.injectFault(MemoryFileSystem::Fault::Crash, k);
            // If k lies beyond the last call, nothing is thrown, and reboot clears the fault that
            // is still pending.
            try {
                addTable(fs, "B");
            } catch (const SimulatedCrash&) {
            }
            // Unsynced writes are dropped in each file, so a journal that still loads after this
            // had its bytes and its name made durable before the crash.
            fs.reboot([](const std::string&) { return false; });
            // A journal may exist and yet be incomplete, so it also has to load; otherwise the
            // next k moves the crash one call further on.
            if (fs.exists(kJournal) && RollbackJournal::load(fs, kJournal))
                return;
        }
        // FAIL returns from the function it stands in and so needs one that returns void, which is
        // why the bytes are handed back through a parameter.
        FAIL() << "no commit left a complete journal";
    }
    std::vector<std::string> tables(MemoryFileSystem& fs) {
        // Opening deals with a leftover journal, so the names read below show the state after
        // recovery.
        auto file = open(fs);
        StorageSession session(file->pageManager());
        std::vector<std::string> names;
        for (const auto& item : TABSTableListFile(session, file->tableListPageNo()).Items())
            names.push_back(item.tableName);
        EXPECT_TRUE(CheckIntegrity(*file).empty());
        return names;
    }
};

TEST_P(JournalOwnershipTest, ItsOwnDatabaseIsRolledBack) {
    MemoryFileSystem fs;
    std::vector<uint8_t> before;
    databaseWithJournal(fs, before);
    EXPECT_EQ(tables(fs), std::vector<std::string>{"A"});
    EXPECT_FALSE(fs.exists(kJournal));
}

TEST_P(JournalOwnershipTest, AJournalOfAnotherDatabaseIsSetAsideAndNeverApplied) {
    std::vector<uint8_t> other;
    {
        MemoryFileSystem otherFs;
        create(otherFs);
        addTable(otherFs, "Other");
        addTable(otherFs, "Another");
        other = otherFs.contents(kPath);
    }
    const struct {
        const char* name;
        bool older; // the same vault restored from a copy taken one commit earlier
    } cases[] = {{"another database", false}, {"an older copy of the same database", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fs;
        std::vector<uint8_t> before;
        databaseWithJournal(fs, before);
        std::vector<uint8_t> restored = c.older ? std::vector<uint8_t>() : other;
        if (c.older) {
            // A database made anew, with no tables, stands for the copy from before table A was
            // committed, so the list expected at the end is empty.
            MemoryFileSystem fresh;
            create(fresh);
            restored = fresh.contents(kPath);
        }
        // Only the database bytes are exchanged; the journal beside them still comes from the
        // database that crashed.
        fs.contents(kPath) = restored;
        try {
            open(fs);
            ADD_FAILURE() << "opened";
        } catch (const EABSException& e) {
            EXPECT_EQ(e.NativeError(), nativeError::ForeignJournal);
            EXPECT_NE(e.Message().find(kJournal + "-foreign"), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(fs.exists(kJournal));
        EXPECT_TRUE(fs.exists(kJournal + "-foreign"));
        // The refused open has to leave the database bytes alone. The next open, inside tables(),
        // succeeds because the journal no longer has the name that is looked for.
        EXPECT_EQ(fs.contents(kPath), restored);
        EXPECT_EQ(tables(fs), c.older ? std::vector<std::string>{}
                                      : (std::vector<std::string>{"Other", "Another"}));
    }
}

// The parameter is the password used by create and open. The lambda names the two runs; without it
// gtest would number them 0 and 1.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, JournalOwnershipTest, ::testing::Values("", "Secret"),
                         [](const auto& info) {
                             return info.param.empty() ? std::string("Plain")
                                                       : std::string("Encrypted");
                         });

TEST(MemoryFileSystem, ACrashLosesNamesCreatedSinceTheFolderWasSynced) {
    MemoryFileSystem fs;
    fs.create("/d/kept", FileShare::Exclusive)->sync();
    fs.syncFolderOf("/d/kept");
    // The bytes of this file get synced but its folder does not, so its name is lost in the crash
    // even though reboot is told to keep unsynced writes.
    auto lost = fs.create("/d/lost", FileShare::Exclusive);
    lost->writeAt("x", 1, 0);
    lost->sync();
    // No folder sync is needed after this: rename updates the durable names at once, and only for
    // the two names involved.
    fs.rename("/d/kept", "/d/renamed");
    fs.injectFault(MemoryFileSystem::Fault::Crash, 1);
    EXPECT_THROW(lost->writeAt("y", 1, 1), SimulatedCrash);
    fs.reboot([](const std::string&) { return true; });
    EXPECT_TRUE(fs.exists("/d/renamed"));
    EXPECT_FALSE(fs.exists("/d/kept"));
    EXPECT_FALSE(fs.exists("/d/lost"));
}

} // namespace
} // namespace korvane::engine
