#include "engine/crypto/Checksum.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/IntegrityCheck.h"
#include "engine/storage/InternalFile.h"
#include "engine/storage/RollbackJournal.h"
#include "engine/storage/TableListFile.h"
#include "tests/engine/storage/TestDatabase.h"
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace korvane::engine {
namespace {

using korvane::test::MemoryFileSystem;
using korvane::test::SimulatedCrash;

constexpr char kPath[] = "/db/Data.abs";
const std::string kJournal = RollbackJournal::pathFor(kPath);

class JournalOwnershipTest : public ::testing::TestWithParam<std::string> {
protected:
    void create(MemoryFileSystem& fs) { createDatabase(fs, kPath, GetParam()); }
    std::unique_ptr<TABSDatabaseFile> open(MemoryFileSystem& fs) {
        return openDatabase(fs, kPath, GetParam());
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
        list.AddTable(id, name, locks, counters, meta);
        session->ApplyChanges();
    }
    // A database with tables "A" and then "B", the second commit cut off by a crash at the
    // first write after its journal became durable: the journal is complete and the file
    // untouched. before holds the file as the first commit left it.
    void databaseWithJournal(MemoryFileSystem& fs, std::vector<uint8_t>& before) {
        for (int k = 1; k < 100; ++k) {
            fs = MemoryFileSystem();
            create(fs);
            addTable(fs, "A");
            before = fs.contents(kPath);
            fs.injectFault(MemoryFileSystem::Fault::Crash, k);
            try {
                addTable(fs, "B");
            } catch (const SimulatedCrash&) {
            }
            fs.reboot([](const std::string&) { return false; });
            // Not the first commit's, which ended before its zeros were synced.
            std::optional<RollbackJournal> journal;
            if (fs.exists(kJournal))
                journal = RollbackJournal::load(fs, kJournal);
            if (journal && !journal->endedIn(*fs.open(kPath, FileAccess::Read, FileShare::Shared)))
                return;
        }
        FAIL() << "no commit left a complete journal";
    }
    // A new database with table "A" committed, the commit of "B" then cut off by a crash at
    // its first call, every unsynced write lost.
    void secondCommitCutAtOnce(MemoryFileSystem& fs) {
        create(fs);
        addTable(fs, "A");
        fs.injectFault(MemoryFileSystem::Fault::Crash, 1);
        EXPECT_THROW(addTable(fs, "B"), SimulatedCrash);
        fs.reboot([](const std::string&) { return false; });
    }
    std::vector<std::string> tables(MemoryFileSystem& fs) {
        auto file = open(fs);
        StorageSession session(file->pageManager());
        std::vector<std::string> names;
        for (const auto& item : TABSTableListFile(session, file->tableListPageNo()).Items())
            names.push_back(item.tableName);
        EXPECT_TRUE(CheckIntegrity(*file).empty());
        return names;
    }
};

// The same journal in an earlier layout, without what the commit writes past the old end
// and the size it leaves: "KVROLLBACKJRNL03" (salted, its checksum at 204, its preamble at
// 208) or, as commits wrote it before the journal was kept between them, "KVROLLBACKJRNL02"
// (no salt, the checksum at 200, the preamble at 204, the records' checksums plain).
std::vector<uint8_t> inEarlierLayout(const std::vector<uint8_t>& journal, bool salted) {
    const uint32_t pageSize = readLE<uint32_t>(journal.data() + 16);
    const uint32_t preambleSize = readLE<uint32_t>(journal.data() + 36);
    const uint32_t pageCount = readLE<uint32_t>(journal.data() + 40);
    const uint32_t salt = readLE<uint32_t>(journal.data() + 200);
    const auto preamble = journal.begin() + 220;
    const uint32_t checksumAt = salted ? 204 : 200;
    std::vector<uint8_t> old(journal.begin(), journal.begin() + checksumAt);
    std::memcpy(old.data(), salted ? "KVROLLBACKJRNL03" : "KVROLLBACKJRNL02", 16);
    old.insert(old.end(), preamble, preamble + preambleSize);
    uint8_t checksum[4];
    writeLE<uint32_t>(checksum, pageChecksum(old.data(), old.size()));
    old.insert(old.begin() + checksumAt, checksum, checksum + 4);
    const size_t record = 4 + pageSize + 4 * ((pageSize + 511) / 512) + 4;
    for (uint32_t i = 0; i < pageCount; ++i) {
        const auto from = preamble + preambleSize + static_cast<ptrdiff_t>(i * record);
        old.insert(old.end(), from, from + static_cast<ptrdiff_t>(record));
        if (!salted)
            writeLE<uint32_t>(&old.back() - 3, readLE<uint32_t>(&old.back() - 3) ^ salt);
    }
    return old;
}

TEST_P(JournalOwnershipTest, ItsOwnDatabaseIsRolledBack) {
    const struct {
        const char* name;
        std::optional<bool> earlierLayoutSalted;
    } cases[] = {{"as commits write it", std::nullopt},
                 {"as commits wrote it before it told what they write", true},
                 {"as commits wrote it before the journal was kept", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fs;
        std::vector<uint8_t> before;
        databaseWithJournal(fs, before);
        if (c.earlierLayoutSalted)
            fs.contents(kJournal) = inEarlierLayout(fs.contents(kJournal), *c.earlierLayoutSalted);
        ASSERT_TRUE(RollbackJournal::load(fs, kJournal));
        EXPECT_EQ(tables(fs), std::vector<std::string>{"A"});
        EXPECT_FALSE(fs.exists(kJournal));
    }
}

TEST_P(JournalOwnershipTest, TheJournalOfACommitThatEndedIsNotRolledBack) {
    MemoryFileSystem fs;
    // The next commit cut off at once, its zeros on the first one's journal lost with it.
    secondCommitCutAtOnce(fs);
    ASSERT_TRUE(RollbackJournal::load(fs, kJournal));
    // Read-only, the file reads as the commit left it; writable, the journal is zeroed.
    fs.setReadOnly(kPath, true);
    EXPECT_EQ(tables(fs), std::vector<std::string>{"A"});
    EXPECT_TRUE(RollbackJournal::load(fs, kJournal)) << "a reader wrote the journal";
    fs.setReadOnly(kPath, false);
    EXPECT_EQ(tables(fs), std::vector<std::string>{"A"});
    bool blank = false;
    EXPECT_FALSE(RollbackJournal::load(fs, kJournal, &blank));
    EXPECT_TRUE(blank);
}

// The disk may keep a commit's last writes and lose earlier ones: a file that holds the
// committed header but not every page as the commit wrote it is rolled back.
TEST_P(JournalOwnershipTest, ACommitMissingAPageOnDiskIsRolledBack) {
    const struct {
        const char* name;
        bool added; // a page past the old end, else one written over
    } cases[] = {{"a page it added", true}, {"a page it wrote over", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fs;
        secondCommitCutAtOnce(fs);
        std::optional<RollbackJournal> journal = RollbackJournal::load(fs, kJournal);
        ASSERT_TRUE(journal);
        ASSERT_FALSE(journal->added.empty());
        ASSERT_FALSE(journal->pages.empty());
        const uint64_t firstPage = journal->base + journal->preamble.size();
        std::vector<uint8_t>& file = fs.contents(kPath);
        if (c.added) {
            const auto at = static_cast<ptrdiff_t>(
                firstPage +
                static_cast<uint64_t>(journal->added.front().pageNo) * journal->pageSize);
            std::fill(file.begin() + at, file.begin() + at + journal->pageSize, 0);
        } else {
            const RollbackJournal::PageImage& old = journal->pages.front();
            const auto at = static_cast<ptrdiff_t>(firstPage + static_cast<uint64_t>(old.pageNo) *
                                                                   journal->pageSize);
            std::copy(old.image.begin(), old.image.end(), file.begin() + at);
        }
        EXPECT_EQ(tables(fs), std::vector<std::string>{});
    }
}

TEST_P(JournalOwnershipTest, TheJournalIsKeptBetweenCommitsAndOpens) {
    MemoryFileSystem fs;
    create(fs);
    auto file = open(fs);
    auto commit = [&](uint8_t value) {
        auto session = file->Connect();
        PagePtr list = session->editPage(file->tableListPageNo(), PageType::TableList);
        list->writableData()[60] = value;
        list->markDirty();
        session->ApplyChanges();
    };
    commit(1);
    const int names = fs.nameChanges();
    const size_t length = fs.contents(kJournal).size();
    ASSERT_GT(length, 0u);
    for (uint8_t value : {2, 3, 4}) {
        commit(value);
        ASSERT_TRUE(fs.exists(kJournal));
        // Zeroed where the commit wrote it, its length kept for the next one.
        const std::vector<uint8_t>& journal = fs.contents(kJournal);
        EXPECT_EQ(journal.size(), length);
        EXPECT_TRUE(std::all_of(journal.begin(), journal.end(), [](uint8_t b) { return b == 0; }))
            << "a page image outlived its commit";
        if (value == 3) {
            file.reset();
            file = open(fs);
            EXPECT_EQ(
                file->Connect()->getPage(file->tableListPageNo(), PageType::TableList)->data()[60],
                3);
        }
    }
    EXPECT_EQ(fs.nameChanges(), names) << "a file made or removed, or a folder synced";
}

TEST_P(JournalOwnershipTest, AJournalTooLongToKeepIsCutToNothingWhenItsCommitEnds) {
    MemoryFileSystem fs;
    create(fs);
    auto file = open(fs);
    auto session = file->Connect();
    // Rewriting content that already fills more pages than the longest journal kept.
    const std::vector<uint8_t> content(RollbackJournal::kLongestKept + 100'000, 7);
    const int32_t first = TABSInternalDBTransactedAccessFile::Create(
        *session, PageType::TableMetaData, session->GetNextObjectID());
    TABSInternalDBTransactedAccessFile(*session, first, PageType::TableMetaData).Write(content);
    session->ApplyChanges();
    TABSInternalDBTransactedAccessFile(*session, first, PageType::TableMetaData)
        .Write(std::vector<uint8_t>(content.size(), 8));
    session->ApplyChanges();
    ASSERT_TRUE(fs.exists(kJournal));
    EXPECT_EQ(fs.contents(kJournal).size(), 0u);
}

TEST_P(JournalOwnershipTest, AJournalCutOffBeforeItsSyncIsEmptiedByTheNextOpen) {
    for (int k = 1; k < 100; ++k) {
        SCOPED_TRACE("crash at call " + std::to_string(k));
        MemoryFileSystem fs;
        create(fs);
        addTable(fs, "A");
        fs.injectFault(MemoryFileSystem::Fault::Crash, k);
        try {
            addTable(fs, "B");
        } catch (const SimulatedCrash&) {
        }
        fs.reboot([](const std::string& path) { return path == kJournal; });
        bool blank = true;
        if (!fs.exists(kJournal) || RollbackJournal::load(fs, kJournal, &blank) || blank)
            continue;
        // Its images of pages the next commits may change must not stay behind their
        // shorter journals.
        EXPECT_EQ(tables(fs), std::vector<std::string>{"A"});
        EXPECT_EQ(fs.contents(kJournal).size(), 0u);
        return;
    }
    FAIL() << "no crash left a journal written but not synced";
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

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, JournalOwnershipTest, ::testing::Values("", "Secret"),
                         plainOrEncrypted);

} // namespace
} // namespace korvane::engine
