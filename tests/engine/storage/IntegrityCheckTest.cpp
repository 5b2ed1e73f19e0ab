/*
 * Builds a small database in memory, damages its raw bytes and expects the integrity check to name
 * the damage without writing to the file. The fixture commits one table with one record page and
 * closes the file; each test then edits the stored bytes directly and opens the file again, so the
 * engine meets the damage as it would on disk. The last two tests allocate pages over damaged maps
 * instead, and expect a corruption error rather than a page that overwrites data or grows the file
 * wrongly.
 */
#include "engine/storage/IntegrityCheck.h"

#include "engine/crypto/Checksum.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/PageHeader.h"
#include "engine/storage/TableFiles.h"
#include "tests/engine/storage/TestDatabase.h"
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string_view>

namespace korvane::engine {
namespace {

using korvane::test::MemoryFileSystem;
constexpr char kPath[] = "/db/Data.abs";

class IntegrityCheckTest : public ::testing::Test {
protected:
    // The page numbers are kept for the tests, which need them to find the bytes to damage.
    // Session and file close at the end of this method, after ApplyChanges has committed the
    // table.
    void SetUp() override {
        createDatabase(fs, kPath);
        auto file = open();
        auto session = file->Connect();
        defs.fields = {stringField("Site", 255)};
        table = CreateTable(*file, *session, "Passwords", defs);
        recordPage = session->addPage(PageType::TableRecord, table.tableId)->pageNo();
        listPage = file->tableListPageNo();
        session->ApplyChanges();
    }
    std::unique_ptr<TABSDatabaseFile> open() { return openDatabase(fs, kPath); }
    // Points at the stored bytes of a page: 380 bytes come before page 0, so page 2 starts at 380
    // + 8192 = 8572. The pointer goes into the file's vector, so fetch it again after anything
    // that may resize the file.
    uint8_t* page(int32_t pageNo) {
        return fs.contents(kPath).data() + 380 + ptrdiff_t{pageNo} * 4096;
    }
    std::vector<std::string> check(const TableContentsCheck& tableCheck = {}) {
        auto file = open();
        return CheckIntegrity(*file, tableCheck);
    }

    MemoryFileSystem fs;
    TABSTableListItem table;
    int32_t recordPage = -1;
    int32_t listPage = -1;
    TABSTableDefinitions defs;
};

// Looks for the text in any one of the problems, so a kind of damage that causes further reports
// still passes.
bool mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const auto& p : problems)
        if (p.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(IntegrityCheckTest, SoundFileHasNoProblemsAndTableHookOwnsItsPages) {
    EXPECT_EQ(check(), std::vector<std::string>{});
    auto listsRecordPage = [&](PageStore&, const TABSTableListItem& t, std::vector<int32_t>& pages,
                               std::vector<std::string>&) {
        if (t.tableId == table.tableId)
            pages.push_back(recordPage);
    };
    EXPECT_EQ(check(listsRecordPage), std::vector<std::string>{});
    // A hook that claims no pages leaves the record page without an owner. The first check above
    // passes without a hook, so the missing owner is reported only once a hook is supplied.
    auto listsNothing = [](PageStore&, const TABSTableListItem&, std::vector<int32_t>&,
                           std::vector<std::string>&) {};
    EXPECT_TRUE(mentions(check(listsNothing), "belongs to no file"));
}

TEST_F(IntegrityCheckTest, DamageIsReported) {
    const int32_t meta = table.metaDataFilePageNo;
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* expected;
    } cases[] = {
        {"map bit cleared", [&] { page(0)[40 + meta / 8] &= ~(1 << (meta % 8)); },
         "is not marked in use"},
        {"page type changed", [&] { page(meta)[8] = 9; }, "has type 9"},
        {"data changed", [&] { page(meta)[200] ^= 1; }, "fails its checksum"},
        {"extent code", [&] { page(1)[40] = 3; }, "EAM code"},
        {"interrupted write", [&] { fs.contents(kPath)[42] = 1; }, "WriteChangesState"},
        {"stored size needs more pages",
         [&] {
             // The size is stored one byte into the page's data, which starts at 40. The checksum
             // at 14 is renewed below, otherwise the page would fail on that and not on its size.
             writeLE<int32_t>(page(meta) + 41, 5000);
             writeLE<uint32_t>(page(meta) + 14, pageChecksum(page(meta) + 40, 4056));
         },
         "has 1 pages for 5000 bytes"},
        {"file cut short", [&] { fs.contents(kPath).resize(fs.contents(kPath).size() - 100); },
         "shorter"},
        {"page signature", [&] { std::memcpy(page(meta), "XBSP", 4); }, "no page signature"},
        {"live page marked freed", [&] { writeLE<int32_t>(page(meta) + 4, kFreedPageState); },
         "in use but marked freed"},
        {"map bit beyond the end",
         [&] {
             // Pages are numbered from 0, so total + 3 lies past the last page, total - 1.
             const auto total = static_cast<int32_t>((fs.contents(kPath).size() - 380) / 4096);
             page(0)[40 + (total + 3) / 8] |= static_cast<uint8_t>(1 << ((total + 3) % 8));
         },
         "beyond the file's"},
        {"LastObjectID below a table's", [&] { writeLE<int32_t>(page(0) - 4, 0); },
         "LastObjectID is 0"},
        {"two tables of one name",
         [&] {
             {
                 // The second name is as long as the first, so changing its last letter makes them
                 // equal without moving anything in the list. The inner block closes the file
                 // before its bytes are edited.
                 auto file = open();
                 auto session = file->Connect();
                 CreateTable(*file, *session, "PasswordX", defs);
                 session->ApplyChanges();
             }
             // Fetched after the commit, which may have moved the file's bytes.
             uint8_t* list = page(listPage);
             const std::string_view second = "PasswordX";
             uint8_t* name = std::search(list + 40, list + 4096, second.begin(), second.end());
             ASSERT_NE(name, list + 4096);
             name[8] = 's';
             writeLE<uint32_t>(list + 14, pageChecksum(list + 40, 4056));
         },
         "two tables are named Passwords"},
    };
    for (const Case& c : cases) {
        // Each case starts from the sound bytes, put back at the end of the loop, so damage does
        // not add up and a shortened file regains its length.
        std::vector<uint8_t> sound = fs.contents(kPath);
        c.damage();
        const std::vector<uint8_t> damaged = fs.contents(kPath);
        std::vector<std::string> problems = check();
        EXPECT_TRUE(mentions(problems, c.expected))
            << c.what << ": " << (problems.empty() ? "nothing" : problems.front());
        EXPECT_TRUE(fs.contents(kPath) == damaged) << c.what << ": the check wrote to the file";
        fs.contents(kPath) = sound;
    }
}

// A map that calls a page in use free (its extent marked not full, its bit cleared) does not
// get that page handed out again, which would overwrite what it holds.
TEST_F(IntegrityCheckTest, APageInUseThatTheMapsCallFreeIsNotHandedOut) {
    const int32_t meta = table.metaDataFilePageNo;
    // Extents here have 8 pages, so page 13 would be in extent 1.
    const int32_t extent = meta / 8;
    page(0)[40 + meta / 8] &= static_cast<uint8_t>(~(1 << (meta % 8)));
    uint8_t& code = page(1)[40 + extent / 4];
    // Replaces only this extent's two bits with code 1, partly used. For extent 5 that is byte 41,
    // shifted by 2; the other three extents in the byte keep their codes.
    code = static_cast<uint8_t>((code & ~(3 << (2 * (extent % 4)))) | (1 << (2 * (extent % 4))));
    const std::vector<uint8_t> damaged = fs.contents(kPath);
    auto file = open();
    auto session = file->Connect();
    try {
        session->addPage(PageType::TableRecord, table.tableId);
        ADD_FAILURE() << "page " << meta << " handed out";
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), nativeError::DataCorruption) << e.what();
        EXPECT_NE(std::string(e.what()).find("Page No: " + std::to_string(meta)), std::string::npos)
            << e.what();
    }
    // The session goes before the file it came from, and both before the comparison, so that a
    // write made while closing would show.
    session.reset();
    file.reset();
    EXPECT_TRUE(fs.contents(kPath) == damaged);
}

// A page past the end that the map marks in use is not grown over: the file would gain a
// page used by nobody and never written. Pages inside the file are still handed out first.
TEST_F(IntegrityCheckTest, AMapBitBeyondTheEndStopsTheFileFromGrowing) {
    const auto total = static_cast<int32_t>((fs.contents(kPath).size() - 380) / 4096);
    const int32_t marked = total + 3;
    page(0)[40 + marked / 8] |= static_cast<uint8_t>(1 << (marked % 8));
    const std::vector<uint8_t> damaged = fs.contents(kPath);
    auto file = open();
    auto session = file->Connect();
    try {
        // The limit only stops a runaway loop. With 10 pages in the file, marked is 13 and 14
        // calls are allowed, more than the file has pages, so an error has to end the loop
        // earlier.
        for (int added = 0; added <= marked; ++added)
            EXPECT_LT(session->addPage(PageType::TableRecord, table.tableId)->pageNo(), total);
        ADD_FAILURE() << "the file grew over page " << marked;
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), nativeError::DataCorruption) << e.what();
        EXPECT_NE(std::string(e.what()).find("Page No: " + std::to_string(marked)),
                  std::string::npos)
            << e.what();
    }
    session.reset();
    file.reset();
    // Nothing was applied, so the pages added in the session never reached the file.
    EXPECT_TRUE(fs.contents(kPath) == damaged);
    EXPECT_TRUE(mentions(check(), "beyond the file's"));
}

} // namespace
} // namespace korvane::engine
