/*
 * Damages a database file one field or one bit at a time and checks that the engine reports it or
 * still answers soundly. Setup builds a file, keeps its bytes and notes the page numbers of its
 * main structures. Each case writes those bytes back, applies its damage with the database
 * component closed, and then works through the file. Most damage passes through a separate session
 * that commits like the engine; the file header and one map case are patched directly in the
 * bytes. Comparing the bytes before and after shows whether a failed or refused operation wrote
 * anything.
 */
#include "ApiFixture.h"
#include "engine/api/ABSQuery.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/api/IndexCollation.h"
#include "engine/btree/IndexNode.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/InternalFile.h"
#include "engine/storage/TableFiles.h"
#include "platform/os/Collation.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korvane::engine::test {
namespace {

// Used to create the file and again for each separate opening, so all of them must agree.
constexpr char kPassword[] = "master";
// Must be enough for at least two record pages and a root above the leaves, since the setup reads
// the second key of the record-page index and the children of the root. It is also the limit by
// which a scan running in a circle is recognised.
constexpr int kRows = 300;

// A file that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Pages of the table "Sites" worth damaging.
struct Landmarks {
    // Page numbers, -1 until the setup has read them from the finished file.
    int32_t tableList = -1, definitions = -1, counters = -1;
    int32_t indexRoot = -1, firstLeaf = -1, lastLeaf = -1;
    int32_t recordIndexRoot = -1, firstRecordPage = -1, secondRecordPage = -1;
};

// An encrypted file with a table of kRows sites under a primary index of three levels'
// worth of leaves. Each case changes one field or one bit of one structure through the
// engine's own page layer, so that the page still decrypts and passes its checksum and the
// change reaches the parsers; then the file is opened, checked, scanned in both orders and
// given two new rows. Every case must end in an engine error or in a sound answer, without
// a sanitizer report, and a failed case must leave the file as it was.
class DamagedFileTest : public ApiFixture {
protected:
    void SetUp() override {
        // Set before the index on text is created, so that its order doesn't hang on the locale of
        // the machine.
        setCollationLocale("en_US");
        database.SetPassword(kPassword);
        database.CreateDatabase();
        auto sites = table("Sites", {{"Site", 255}, {"UserName", 40}});
        sites->CreateTable();
        // The first index of the table, which is why its root is found below at position 0 of the
        // definitions.
        sites->AddIndex("Site_ndx", "Site", db::TIndexOptions{db::TIndexOption::ixPrimary});
        sites->Open();
        database.StartTransaction();
        for (int i = 0; i < kRows; ++i) {
            sites->Insert();
            sites->FieldByName("Site").SetAsString(siteName(i));
            sites->FieldByName("UserName").SetAsString("user");
            sites->Post();
        }
        database.Commit();
        sites->Close();
        database.Close();
        // Read after the commit and the close, so the bytes are those of a complete file that no
        // component holds open.
        pristine = readBytes(path());
        withPages([&](StorageSession& session, TABSDatabaseFile& file) {
            marks.tableList = file.tableListPageNo();
            TABSTableListItem item = FindTable(file, session, "Sites");
            marks.definitions = item.metaDataFilePageNo;
            marks.counters = item.mostUpdatedFilePageNo;
            TABSTableDefinitions defs = ReadTableDefinitions(session, item);
            marks.indexRoot = defs.indexes.at(0).rootPageNo;
            // The last argument is the size of the value stored behind each key. It is 6 for a
            // record address, a 4-byte page number and a 2-byte slot, and 2 in the record-page
            // index below, where a record count follows the page number.
            IndexNode root(session, session.getPage(marks.indexRoot, PageType::TableIndex), 6);
            marks.firstLeaf = root.child(0);
            marks.lastLeaf = root.child(root.count() - 1);
            marks.recordIndexRoot = defs.recordPageIndexRootPageNo;
            IndexNode pages(session, session.getPage(marks.recordIndexRoot, PageType::TableIndex),
                            2);
            marks.firstRecordPage = readLE<int32_t>(pages.key(0));
            marks.secondRecordPage = readLE<int32_t>(pages.key(1));
        });
    }

    // Spreads the inserts over the index instead of appending in order: row 1 gets number 7, and
    // row 43 gets 301 % 300 = 1. As 7 and 300 share no factor, the 300 names are all different,
    // which the primary index requires.
    static std::string siteName(int i) {
        char text[32];
        std::snprintf(text, sizeof text, "site number %04d", i * 7 % kRows);
        return text;
    }

    // Runs change on a session of the file and commits it: the pages are written encrypted
    // and with fresh checksums, as the engine writes them.
    void withPages(const std::function<void(StorageSession&, TABSDatabaseFile&)>& change) {
        // Opens the file on its own, apart from the fixture's database component, which the
        // callers keep closed meanwhile. If change throws, ApplyChanges is not reached.
        TABSDatabaseFile file;
        OpenDatabaseRequest request;
        request.fileName = path();
        request.password = SecretString(kPassword);
        file.Open(request);
        auto session = file.Connect();
        change(*session, file);
        session->ApplyChanges();
        // The session works on the file object, so it goes before the file is closed.
        session.reset();
        file.Close();
    }

    // Hands over the whole page image, header included. The unknown page type lets one helper edit
    // index, record, list and map pages alike.
    void changeData(int32_t pageNo, const std::function<void(uint8_t*)>& change) {
        withPages([&](StorageSession& session, TABSDatabaseFile&) {
            PagePtr page = session.editPage(pageNo, PageType::Unknown);
            change(page->writableImage());
            page->markDirty();
        });
    }

    // The definitions stream, uncompressed, changed and stored again.
    void changeDefinitions(const std::function<void(std::vector<uint8_t>&)>& change) {
        withPages([&](StorageSession& session, TABSDatabaseFile&) {
            TABSInternalDBTransactedAccessFile file(session, marks.definitions,
                                                    PageType::TableMetaData);
            std::vector<uint8_t> stream = file.ReadDecompressed();
            change(stream);
            file.WriteCompressed(stream);
        });
    }

    // Opens, checks, scans and inserts; returns the first error's message ("" if none) and
    // whether the check found problems.
    std::string exercise(bool& problemsFound) {
        // Cleared first, so a file that fails to open reports an error and no problems from an
        // earlier case.
        problemsFound = false;
        try {
            database.Open();
            // Problems found here don't end the run: the scans and inserts still go over the
            // damaged pages.
            problemsFound = !CheckDatabase(database).empty();
            auto sites = table("Sites");
            // The first pass follows the index on Site, the second names no index fields.
            for (const char* order : {"Site", ""}) {
                sites->SetIndexFieldNames(order);
                sites->Open();
                int rows = 0;
                // A sibling chain that loops would never reach the end. The count stops the scan
                // at 301 rows, and the expectation below then fails.
                for (sites->First(); !sites->Eof() && rows <= kRows; sites->Next())
                    ++rows;
                EXPECT_LE(rows, kRows);
                sites->Close();
            }
            // The program's all-sites query: every row made in the index's order.
            TABSQuery all;
            all.SetDatabaseName("ABSData");
            all.SetSQLText("select * from Sites order by Site");
            all.Open();
            EXPECT_LE(all.RecordCount(), kRows);
            for (all.First(); !all.Eof(); all.Next())
                all.Fields()[0].AsString();
            all.Close();
            sites->SetIndexFieldNames("Site");
            sites->Open();
            // One name sorts before every "site number" key and the other after, so the inserts
            // head for both ends of the index, where the first and last leaf may be damaged.
            for (const char* site : {"aaa new first", "zzz new last"}) {
                sites->Insert();
                sites->FieldByName("Site").SetAsString(site);
                sites->Post();
            }
            sites->Close();
            database.Close();
            return "";
        } catch (const Exception& e) {
            // The table and the query were destroyed as the exception left the try block. Closing
            // releases the file, so the caller can compare its bytes and the next case can
            // overwrite it.
            database.Close();
            return e.what();
        }
    }

    // Damages a fresh copy, exercises it and judges the outcome.
    void expectHandled(const std::string& what, const std::function<void()>& damage,
                       bool mustFail) {
        SCOPED_TRACE(what);
        // An earlier case may have ended well and added its two rows, so each one starts from the
        // saved bytes.
        writeBytes(path(), pristine);
        damage();
        // Taken after the damage and before the engine opens the file, so any later difference was
        // written by the engine.
        std::vector<uint8_t> damaged = readBytes(path());
        bool problems = false;
        std::string error = exercise(problems);
        if (!error.empty()) {
            EXPECT_TRUE(readBytes(path()) == damaged) << "a failed change wrote to the file";
        }
        // Either sign is enough: an error from some step, or a problem listed by the check while
        // the scans and inserts went through.
        if (mustFail) {
            EXPECT_TRUE(!error.empty() || problems) << "damage went unnoticed";
        }
    }

    std::vector<uint8_t> pristine;
    Landmarks marks;
};

// Skips the page header. Offsets added to the result count from the page's data, those added to
// the bare image from the start of the page.
uint8_t* data(uint8_t* image) {
    return image + kPageHeaderSize;
}

TEST_F(DamagedFileTest, OneFieldChangesAtEachStructureEndInAnErrorAndWriteNothing) {
    const int32_t far = 1000000;
    // Both helpers return a function that runs later, so offset and value are captured by copy. In
    // an index node the data holds the root flag at 0, the leaf flag at 1, the right sibling at 6,
    // the key size at 12, the entry count at 14, the prefix size at 16 and the entries from 18.
    // With 23-byte keys, 18 + 23 is the child or record address of the first entry.
    auto node16 = [](int offset, uint16_t value) {
        return [=](uint8_t* image) { writeLE<uint16_t>(data(image) + offset, value); };
    };
    auto node32 = [](int offset, int32_t value) {
        return [=](uint8_t* image) { writeLE<int32_t>(data(image) + offset, value); };
    };
    // First field definition: count (4), name (1 + 4 "Site"), id (4), types (2), size (4).
    const size_t fieldSize = 4 + 5 + 4 + 2;
    // The sum above is 15, so the size of the first field takes bytes 15 to 18 of the definitions
    // stream, and byte 14, the one before it, is the second of its two type bytes.
    struct Case {
        std::string what;
        std::function<void()> damage;
    } cases[] = {
        {"header: page count beyond the file",
         [&] {
             // The page count is a little-endian number at byte 30 of the file, patched in the raw
             // bytes without a session.
             auto bytes = readBytes(path());
             writeLE<int32_t>(bytes.data() + 30, far);
             writeBytes(path(), bytes);
         }},
        {"header: page count below the pages in use",
         [&] {
             auto bytes = readBytes(path());
             writeLE<int32_t>(bytes.data() + 30, 3);
             writeBytes(path(), bytes);
         }},
        {"map: a used page marked free",
         [&] {
             // Page 0 starts at byte 380 and its data 40 bytes later, with one bit for each page.
             // Page 21, for example, is bit 5 of the byte at 420 + 2.
             auto bytes = readBytes(path());
             bytes[380 + 40 + marks.firstLeaf / 8] &= ~(1 << (marks.firstLeaf % 8));
             writeBytes(path(), bytes);
         }},
        {"directory: table list entry out of the file", [&] { changeData(2, node32(16, far)); }},
        {"table list: definitions page beyond the file",
         [&] { changeData(marks.tableList, node32(10 + 260, far)); }},
        {"table list: definitions page is an index page",
         [&] { changeData(marks.tableList, node32(10 + 260, marks.indexRoot)); }},
        {"table list: stored size beyond the chain",
         [&] { changeData(marks.tableList, node32(1, 0x7FFFFFF0)); }},
        {"definitions: field size wraps",
         [&] { changeDefinitions([&](auto& s) { writeLE<int32_t>(s.data() + fieldSize, -1); }); }},
        {"definitions: field size beyond a page",
         [&] {
             // Two below the limit of a signed 32-bit number plus one, so adding 2 or more to it
             // overflows.
             changeDefinitions(
                 [&](auto& s) { writeLE<int32_t>(s.data() + fieldSize, 0x7FFFFFFE); });
         }},
        {"definitions: unknown field type",
         [&] { changeDefinitions([&](auto& s) { s[fieldSize - 1] = 200; }); }},
        {"definitions: chain runs in a circle",
         [&] {
             // The page's link names the page itself. The stored size is raised as well, because a
             // reader that had all its bytes after the first page would have no need to follow the
             // link.
             changeData(marks.definitions, [&](uint8_t* image) {
                 writeLE<int32_t>(image + 10, marks.definitions);
                 writeLE<int32_t>(data(image) + 1, 100000);
             });
         }},
        {"definitions: decompressed size huge",
         [&] { changeData(marks.definitions, node32(5, 0x7FFFFFFF)); }},
        {"counters: record count negative",
         [&] { changeData(marks.counters, node32(10 + 8, -5)); }},
        {"index root: entry count beyond the page",
         [&] { changeData(marks.indexRoot, node16(14, 65535)); }},
        {"index root: no entries", [&] { changeData(marks.indexRoot, node16(14, 0)); }},
        {"index root: key size changed", [&] { changeData(marks.indexRoot, node16(12, 4000)); }},
        {"index root: leaf flag set",
         [&] { changeData(marks.indexRoot, [](uint8_t* i) { data(i)[1] = 1; }); }},
        {"index root: child beyond the file",
         [&] { changeData(marks.indexRoot, node32(18 + 23, far)); }},
        {"index root: child is a record page",
         [&] { changeData(marks.indexRoot, node32(18 + 23, marks.firstRecordPage)); }},
        {"index root: child is the root",
         [&] { changeData(marks.indexRoot, node32(18 + 23, marks.indexRoot)); }},
        {"index leaf: entry count beyond the page",
         [&] { changeData(marks.firstLeaf, node16(14, 1000)); }},
        {"index leaf: right sibling to itself",
         [&] { changeData(marks.firstLeaf, node32(6, marks.firstLeaf)); }},
        {"index leaf: last leaf points back to the first",
         [&] { changeData(marks.lastLeaf, node32(6, marks.firstLeaf)); }},
        {"index leaf: record address beyond the file",
         [&] { changeData(marks.firstLeaf, node32(18 + 23, far)); }},
        {"index leaf: flagged as root",
         [&] { changeData(marks.firstLeaf, [](uint8_t* i) { data(i)[0] = 1; }); }},
        {"record-page index: entries out of order",
         [&] {
             // Entries are 6 bytes long, a page number and a count. Only the two page numbers
             // change places, so the keys now descend while each count stays in its position.
             changeData(marks.recordIndexRoot, [&](uint8_t* image) {
                 writeLE<int32_t>(data(image) + 18, marks.secondRecordPage);
                 writeLE<int32_t>(data(image) + 18 + 6, marks.firstRecordPage);
             });
         }},
        {"record-page index: count above the slots",
         [&] { changeData(marks.recordIndexRoot, node16(18 + 4, 9999)); }},
        {"record-page index: count zero",
         [&] { changeData(marks.recordIndexRoot, node16(18 + 4, 0)); }},
        {"record-page index: page is an index page",
         [&] { changeData(marks.recordIndexRoot, node32(18, marks.indexRoot)); }},
        {"record page: owned by another object",
         [&] {
             // Byte 22 of the page header holds the owner, so the page stays well formed but
             // claims to belong to another object.
             changeData(marks.firstRecordPage,
                        [](uint8_t* image) { writeLE<int32_t>(image + 22, 77); });
         }},
        {"record page: occupancy cleared",
         [&] {
             // The records' bytes stay in place but their slots count as empty, while the indexes
             // still refer to them.
             changeData(marks.firstRecordPage,
                        [](uint8_t* image) { std::memset(data(image), 0, 2); });
         }},
    };
    for (const auto& c : cases)
        expectHandled(c.what, c.damage, true);
}

TEST_F(DamagedFileTest, OneBitChangesInEveryStructureEndInAnErrorOrASoundAnswer) {
    // Eight structures with 18 offsets each give 144 cases. The flipped bit may lie in a byte that
    // carries no meaning, so damage that passes unnoticed is accepted here, but an error must
    // still leave the file unwritten.
    const std::pair<const char*, int32_t> structures[] = {
        {"directory", 2},
        {"table list", marks.tableList},
        {"definitions", marks.definitions},
        {"counters", marks.counters},
        {"index root", marks.indexRoot},
        {"index leaf", marks.firstLeaf},
        {"record-page index", marks.recordIndexRoot},
        {"record page", marks.firstRecordPage},
    };
    // The page header's chain link and owner, then the first bytes of the data.
    const int offsets[] = {10, 11, 13, 22, 40, 41, 42, 43, 46, 50, 51, 52, 53, 54, 55, 56, 57, 60};
    for (const auto& [what, pageNo] : structures)
        for (int offset : offsets) {
            // Varies the bit from byte to byte yet keeps each case repeatable: byte 13 has bit 5
            // flipped, which is the value 32.
            int bit = offset % 8;
            expectHandled(
                std::string(what) + " byte " + std::to_string(offset),
                [&] { changeData(pageNo, [&](uint8_t* image) { image[offset] ^= 1 << bit; }); },
                false);
        }
}

// Index damage is reported by a check that opens the file read-only and writes nothing,
// and a writable open never rebuilds it away: it rebuilds only an index whose order alone
// is wrong. Rebuilding is then the user's call (kvsql --reindex).
TEST_F(DamagedFileTest, IndexDamageIsReportedAndLeftForTheUserToRebuild) {
    // The reported text must occur within one of the problems found. openRefused marks the case in
    // which an ordinary open has to fail as well.
    struct Case {
        const char* what;
        std::function<void(uint8_t* image)> change;
        const char* reported;
        bool openRefused;
    } cases[] = {
        {"leaf: prefix size set", [](uint8_t* i) { writeLE<uint16_t>(data(i) + 16, 5); },
         "prefix size 5", false},
        // The first record loses its entry and the second has two, in the order of keys.
        {"leaf: entry copied over the one before",
         [](uint8_t* i) {
             // An entry is a key and its 6-byte record address. With 23-byte keys it takes 29
             // bytes, so the second entry, at 47 to 75, is copied over the first, at 18 to 46,
             // without overlap.
             const uint32_t entrySize = readLE<uint16_t>(data(i) + 12) + 6u;
             std::memcpy(data(i) + 18, data(i) + 18 + entrySize, entrySize);
         },
         "second entry for the record", true},
        // Neither address holds a record: each is reported as such, the second as a twin.
        {"leaf: two entries name the same slot past the page's last",
         [](uint8_t* i) {
             // Points at the address behind the first key. The slot follows the 4-byte page number
             // and becomes 65535, the number the expected text ends its address with. The whole
             // address is then copied behind the second key, which lies keySize + 6 bytes further
             // on.
             const uint32_t keySize = readLE<uint16_t>(data(i) + 12);
             uint8_t* first = data(i) + 18 + keySize;
             writeLE<uint16_t>(first + 4, 0xFFFF);
             std::memcpy(first + keySize + 6, first, 6);
         },
         ":65535): second entry for the record", false},
    };
    database.SetPassword(kPassword);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path(), pristine);
        changeData(marks.firstLeaf, c.change);
        const std::vector<uint8_t> damaged = readBytes(path());
        // Works from the path while the component is closed, so the comparison below judges the
        // check alone.
        const std::vector<std::string> problems = CheckDatabaseFile(path(), kPassword);
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.find(c.reported) != std::string::npos;
        })) << (problems.empty() ? "no problem found" : problems.front());
        EXPECT_TRUE(readBytes(path()) == damaged) << "the check wrote to the file";
        if (c.openRefused) {
            // Rebuilding on open is still switched on here, so this shows that it doesn't hide the
            // damage. An open that succeeded would give 0 and fail the comparison.
            EXPECT_EQ(nativeErrorOf([&] { database.Open(); }), nativeError::DataCorruption);
            EXPECT_FALSE(database.Connected());
            EXPECT_TRUE(readBytes(path()) == damaged) << "the open rebuilt the index";
        }
        // With rebuilding on open switched off, the file opens with its damage in place and the
        // explicit rebuild has to put it right.
        database.SetRebuildIndexesOnOpen(false);
        database.Open();
        RebuildTextIndexes(database);
        EXPECT_EQ(CheckDatabase(database), std::vector<std::string>());
        database.Close();
        // Switched back on for the next case, whose open has to be refused with rebuilding
        // enabled.
        database.SetRebuildIndexesOnOpen(true);
    }
}

// A map bit set for a page past the end: inserts fill the free pages inside the file, and
// the one that needs the file to grow is refused before anything is written.
TEST_F(DamagedFileTest, AnInsertThatWouldGrowOverAPageMarkedBeyondTheEndIsRefused) {
    writeBytes(path(), pristine);
    // Pages count from 0, so with a page count of 40 the last is 39 and the marked one is 43, bit
    // 3 of map byte 5. The pages between leave room to grow before the marked one is reached.
    const int32_t marked = readLE<int32_t>(pristine.data() + 30) + 3;
    changeData(0, [&](uint8_t* image) {
        data(image)[marked / 8] |= static_cast<uint8_t>(1 << (marked % 8));
    });
    const std::vector<uint8_t> damaged = readBytes(path());
    database.Open();
    auto sites = table("Sites");
    sites->Open();
    // All inserts share one transaction, so the rows that went into free pages before the refusal
    // are undone by the rollback too.
    database.StartTransaction();
    const uint32_t error = nativeErrorOf([&] {
        // 6000 rows are meant to outlast the free pages. The error ends the loop early; if none
        // came, the result would be 0 and the expectation would fail.
        for (int i = 0; i < 20 * kRows; ++i) {
            sites->Insert();
            sites->FieldByName("Site").SetAsString("grown " + std::to_string(i));
            sites->Post();
        }
    });
    EXPECT_EQ(error, nativeError::DataCorruption);
    database.Rollback();
    sites->Close();
    database.Close();
    EXPECT_TRUE(readBytes(path()) == damaged) << "the refused insert wrote to the file";
    const std::vector<std::string> problems = CheckDatabaseFile(path(), kPassword);
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
        return p.find("beyond the file's") != std::string::npos;
    })) << (problems.empty() ? "no problem found" : problems.front());
}

// The counterpart of the damage cases: if the untouched file failed a step, their errors would
// prove nothing. problems starts as true so that the run has to clear it.
TEST_F(DamagedFileTest, ASoundFileStillPassesEveryStep) {
    bool problems = true;
    writeBytes(path(), pristine);
    EXPECT_EQ(exercise(problems), "");
    EXPECT_FALSE(problems);
}

} // namespace
} // namespace korvane::engine::test
