/*
 * Pins down the on-disk layout of a new database and how opening reacts when those bytes are
 * changed. Most tests create a database in memory, patch or cut its raw bytes, open it again and
 * compare the native error code, often with the exact message. The offsets rest on one layout: a
 * 76-byte header, a 280-byte crypto header, 20 locked bytes and a 4-byte object identifier, so
 * pages of 4096 bytes start at 380. Changing that layout means changing the literal offsets
 * throughout these tests.
 */
#include "engine/storage/DatabaseFile.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/PageHeader.h"
#include "engine/storage/RollbackJournal.h"
#include "engine/storage/StorageSession.h"
#include "engine/storage/SystemDirectory.h"
#include "platform/os/LittleEndian.h"
#include "tests/engine/storage/TestDatabase.h"
#include "tests/support/MemoryFileSystem.h"

#include <cstring>
#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using korvane::test::MemoryFileSystem;

constexpr char kPath[] = "/db/Data.abs";

// GoogleTest builds a new fixture for each test, so no test sees another's file. Within a test,
// create() can be called again on the same path to start over from an undamaged database.
class DatabaseFileTest : public ::testing::Test {
protected:
    void create(const std::string& password = "") { createDatabase(fs, kPath, password); }
    std::unique_ptr<TABSDatabaseFile> open(const std::string& password = "",
                                           bool readOnly = false) {
        return openDatabase(fs, kPath, password, readOnly);
    }
    // A live reference to the stored file, so edits made through it are what the next open reads.
    // Take a copy before calling create() again or resizing if the old bytes are still needed.
    std::vector<uint8_t>& bytes() { return fs.contents(kPath); }
    // Valid only for a database that starts at byte 0 of the file. Page 2 is at 380 + 2 * 4096 =
    // 8572. The pointer dangles once the contents are resized.
    const uint8_t* page(int32_t pageNo) { return bytes().data() + 380 + ptrdiff_t{pageNo} * 4096; }

    MemoryFileSystem fs;
};

TEST_F(DatabaseFileTest, NewFileHasHeaderMapsDirectorySessionsAndTableList) {
    create();
    auto header = TABSDBHeader::read(bytes().data());
    EXPECT_TRUE(header.hasSignature());
    EXPECT_EQ(header.headerSize, 76);
    EXPECT_DOUBLE_EQ(header.version, 7.2);
    EXPECT_EQ(header.pageSize, 4096);
    EXPECT_EQ(header.pageCountInExtent, 8);
    EXPECT_EQ(header.writeChangesState, 2);
    EXPECT_FALSE(header.encrypted);
    EXPECT_EQ(header.totalPageCount, 6);
    // Page numbers start at 0, so pages 0 to 4 are used and page 5 is present but free.
    EXPECT_EQ(header.lastUsedPageNo, 4);
    // Both sizes count their own two bytes: 76 + 280 = 356, where the next size is stored, and 356
    // + 20 = 376, where the object identifier is.
    EXPECT_EQ(readLE<int16_t>(bytes().data() + 76), 280);
    EXPECT_EQ(readLE<int16_t>(bytes().data() + 356), 20);
    EXPECT_EQ(readLE<int32_t>(bytes().data() + 376), 0);
    EXPECT_EQ(bytes().size(), 380u + 6 * 4096);

    const PageType expected[] = {PageType::PFS, PageType::EAM, PageType::FileSystemDirectory,
                                 PageType::ActiveSessionList, PageType::TableList};
    for (int32_t p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(readLE<uint16_t>(page(p) + 8), static_cast<uint16_t>(expected[p]));
        EXPECT_EQ(std::memcmp(page(p), "ABSP", 4), 0);
    }
    // Pages 0, 2, 3 and 4 in use (page 1 is a system page), extent 0 in the file.
    EXPECT_EQ(page(0)[40], 0b00011101);
    EXPECT_EQ(page(1)[40] & 3, 1);
    // Directory: active-sessions area, then table list.
    const uint8_t* directory = page(2) + 40;
    EXPECT_EQ(directory[1], 10);
    // Entries are five bytes, a type byte followed by a little-endian page number. The first is at
    // 10 and points to page 3, the second at 15 and points to page 4.
    EXPECT_EQ(directory[10], 2);
    EXPECT_EQ(readLE<int32_t>(directory + 11), 3);
    EXPECT_EQ(directory[15], 1);
    EXPECT_EQ(readLE<int32_t>(directory + 16), 4);
    EXPECT_EQ(readLE<int32_t>(page(3) + 40 + 1), 500);

    auto file = open();
    EXPECT_FALSE(file->readOnly());
    EXPECT_FALSE(file->repairNeeded());
    EXPECT_EQ(file->maxConnections(), 500);
    // Kept for the next commit, with nothing in it to apply.
    const std::string journal = RollbackJournal::pathFor(kPath);
    EXPECT_FALSE(fs.exists(journal) && RollbackJournal::load(fs, journal));
}

TEST_F(DatabaseFileTest, EncryptedAndPlainFilesDifferOnlyInPageData) {
    create();
    // Must be a copy, because the second create() writes to the same path.
    std::vector<uint8_t> plain = bytes();
    create("Secret");
    std::vector<uint8_t> encrypted = bytes();
    ASSERT_EQ(plain.size(), encrypted.size());
    EXPECT_EQ(encrypted[43], 0xFF);
    EXPECT_EQ(plain[43], 0);
    // Header apart from Encrypted; crypto header size; locked bytes and object id.
    for (size_t i = 0; i < 76; ++i) {
        if (i == 43)
            continue;
        EXPECT_EQ(plain[i], encrypted[i]) << "header byte " << i;
    }
    // Only the size field is compared here. The remaining crypto header bytes, 78 to 355, are left
    // out because they may differ between the two files.
    EXPECT_EQ(std::memcmp(plain.data() + 76, encrypted.data() + 76, 2), 0);
    EXPECT_EQ(std::memcmp(plain.data() + 356, encrypted.data() + 356, 24), 0);
    for (int32_t p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        size_t at = 380 + p * 4096;
        // Page headers match in everything but the write counter, checksum and cipher.
        EXPECT_EQ(std::memcmp(&plain[at], &encrypted[at], 4), 0);
        // Bytes 4 to 7 and 14 to 21 of the page header are skipped; those are the fields allowed
        // to differ.
        EXPECT_EQ(std::memcmp(&plain[at + 8], &encrypted[at + 8], 6), 0);
        EXPECT_EQ(std::memcmp(&plain[at + 22], &encrypted[at + 22], 18), 0);
        // True for pages 2 and 4 only, the directory and the table list. The two maps, the
        // active-sessions page and the free page 5 must hold the same data in both files.
        bool coded = p >= 2 && p != 3 && p < 5;
        EXPECT_EQ(std::memcmp(&plain[at + 40], &encrypted[at + 40], 4056) != 0, coded);
    }
    EXPECT_NO_THROW(open("Secret"));
}

TEST_F(DatabaseFileTest, PasswordChecks) {
    create("Secret");
    std::string message;
    // Passwords are case-sensitive, and an encrypted file also refuses an empty one.
    EXPECT_EQ(nativeErrorOf([&] { open("secret"); }, &message), nativeError::IncorrectPassword);
    EXPECT_EQ(message, "Cannot open database - incorrect password - Native error: 30445");
    EXPECT_EQ(nativeErrorOf([&] { open(""); }), nativeError::IncorrectPassword);
    EXPECT_EQ(nativeErrorOf([&] { open("Secret"); }), 0u);

    create("");
    // A file created without a password opens whatever password is given, so callers cannot use a
    // successful open as proof that the password was right.
    EXPECT_EQ(nativeErrorOf([&] { open("anything"); }), 0u);
}

TEST_F(DatabaseFileTest, DamagedPageDataFailsItsChecksum) {
    for (std::string password : {"", "Secret"}) {
        SCOPED_TRACE(password);
        create(password);
        // Flips one bit, so the byte is certain to change. The position is 60 bytes into the data
        // of page 2, the directory, which is read during opening; that is why open() itself
        // reports the damage, with or without encryption.
        bytes()[380 + 2 * 4096 + 100] ^= 0x40;
        std::string message;
        EXPECT_EQ(nativeErrorOf([&] { open(password); }, &message),
                  nativeError::PageChecksumFailed);
        EXPECT_NE(message.find("Decrypt page error. Check CRC failed. PageNo: 2"),
                  std::string::npos)
            << message;
    }
}

TEST_F(DatabaseFileTest, ForeignSignatureNamesBoth) {
    create();
    // Exactly 16 bytes, the full signature without a terminating zero, so the message has to show
    // all of them and nothing beyond.
    std::memcpy(bytes().data(), "NOTADATABASEFILE", 16);
    std::string message;
    EXPECT_EQ(nativeErrorOf([&] { open(); }, &message), nativeError::InvalidFileFormat);
    EXPECT_EQ(message, "Invalid file format. Found signature: 'NOTADATABASEFILE', expected: "
                       "'KVDATABASEENGINE' - Native error: 10470");
}

TEST_F(DatabaseFileTest, DatabaseBehindOtherDataIsFound) {
    create();
    std::vector<uint8_t> database = bytes();
    // 23456 is not a multiple of 4096, so the search cannot rely on the database starting at a
    // page boundary. Page positions then count from the base: page 0 is at 23456 + 380 = 23836.
    std::vector<uint8_t> combined(23456, 'x');
    combined.insert(combined.end(), database.begin(), database.end());
    bytes() = combined;
    auto file = open();
    EXPECT_EQ(file->pageManager().layout().base, 23456u);
    EXPECT_EQ(file->pageManager().header().totalPageCount, 6);
}

TEST_F(DatabaseFileTest, InconsistentHeaderSizesAreRefused) {
    create();
    writeLE<int16_t>(bytes().data() + 76, 300);
    EXPECT_EQ(nativeErrorOf([&] { open(); }), nativeError::InvalidDatabaseFormat);
}

// Each check of the header and preamble says which one failed, after the code's own words.
TEST_F(DatabaseFileTest, EachDamagedHeaderFieldGetsItsOwnReport) {
    // "wide" selects a 4-byte write instead of a 2-byte one. The width matters because fields are
    // adjacent: a 4-byte write to the page size at 26 would also overwrite the pages in an extent
    // at 28. A last used page of 6 out of 6 is refused because the highest page number is then 5.
    struct Case {
        const char* field;
        size_t offset;
        int32_t value;
        bool wide;
        const char* report;
    } cases[] = {
        {"header size", 16, 20, false, "header: header size 20"},
        {"page size", 26, 40, false, "header: page size 40"},
        {"pages in an extent", 28, 0, false, "header: 0 pages in an extent"},
        {"total page count", 30, -1, true, "header: last used page 4 of -1"},
        {"last used page", 34, 6, true, "header: last used page 6 of 6"},
        {"crypto header size", 76, 300, false, "crypto header size 300"},
        {"locked-bytes size", 356, 4, false, "locked-bytes size 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Start from an undamaged file each time, so that only the field under test can cause the
        // report.
        create();
        if (c.wide)
            writeLE<int32_t>(bytes().data() + c.offset, c.value);
        else
            writeLE<int16_t>(bytes().data() + c.offset, static_cast<int16_t>(c.value));
        std::string message;
        EXPECT_EQ(nativeErrorOf([&] { open(); }, &message), nativeError::InvalidDatabaseFormat);
        EXPECT_EQ(message,
                  std::string("Invalid database format (") + c.report + ") - Native error: 20237");
    }
}

TEST_F(DatabaseFileTest, ADirectoryMissingAnEntrySaysWhich) {
    const struct {
        TABSDBFileType dropped;
        const char* report;
    } cases[] = {
        {TABSDBFileType::dbftTablesList, "the system directory lists no table list"},
        {TABSDBFileType::dbftActiveSessionsList,
         "the system directory lists no active-sessions area"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        create();
        {
            // The entry is removed through the engine rather than by patching bytes, so the page
            // is written with a matching checksum and the next open gets as far as checking the
            // directory's contents. The scope closes the session and file before that open.
            auto file = open();
            StorageSession session(file->pageManager());
            auto items = SystemDirectory::Read(session);
            std::erase_if(items, [&](const auto& item) { return item.fileId == c.dropped; });
            SystemDirectory::Write(session, items);
            session.ApplyChanges();
        }
        std::string message;
        EXPECT_EQ(nativeErrorOf([&] { open(); }, &message), nativeError::InvalidDatabaseFormat);
        EXPECT_EQ(message,
                  std::string("Invalid database format (") + c.report + ") - Native error: 20237");
    }
}

// A page asked for by a session the page manager was never given is a fault of the
// caller, not of the file: an assertion stops it.
TEST_F(DatabaseFileTest, AStraySessionTripsThePageManagersAssertion) {
    create();
    auto file = open();
    SessionChanges stray;
    // The death test runs its statement in a child process, so the file in this process is
    // unaffected and can still serve the properly constructed session below.
    EXPECT_DEATH(file->pageManager().GetPage(stray, 0, PageType::Unknown),
                 "a session the page manager does not know");
    StorageSession known(file->pageManager());
    EXPECT_EQ(known.getPage(0, PageType::PFS)->pageNo(), 0);
}

// Each size stops inside a different part of the preamble: 357 leaves one byte of the two-byte
// size at 356, 370 falls within the locked bytes, and 378 within the identifier at 376.
TEST_F(DatabaseFileTest, FileCutShortInsideItsPreambleIsRefusedUntouched) {
    struct Case {
        const char* where;
        size_t size;
        const char* report;
    } cases[] = {
        {"header", 40, "the file ends inside its header"},
        {"crypto header", 200, "the file ends inside its crypto header"},
        {"locked-bytes size", 357, "the file ends inside its locked-bytes size"},
        {"locked bytes", 370, "the file ends before its first page"},
        {"object identifier", 378, "the file ends before its first page"},
    };
    for (const Case& c : cases) {
        for (const char* password : {"", "Secret"}) {
            SCOPED_TRACE(testing::Message() << c.where << (*password ? ", encrypted" : ""));
            create(password);
            bytes().resize(c.size);
            // Copied after the cut, to show at the end that a refused open neither changes nor
            // extends the file.
            const std::vector<uint8_t> cut = bytes();
            std::string message;
            EXPECT_EQ(nativeErrorOf([&] { open(password); }, &message),
                      nativeError::InvalidDatabaseFormat);
            EXPECT_EQ(message, std::string("Invalid database format (") + c.report +
                                   ") - Native error: 20237");
            EXPECT_EQ(bytes(), cut);
        }
    }
}

// Neither condition stops the file from opening; it only sets the flag. A state of 1 is flagged
// even at version 7.2, and the version limit lies between 2.98, which is flagged, and 2.99, which
// is not.
TEST_F(DatabaseFileTest, InterruptedWriteOrOldFormatIsReportedAsNeedingRepair) {
    struct Case {
        uint8_t writeChangesState;
        double version;
        bool repairNeeded;
    } cases[] = {
        {2, 7.2, false}, {1, 7.2, true}, {2, 2.98, true}, {2, 2.99, false}, {2, 7.05, false}};
    for (const Case& c : cases) {
        create();
        bytes()[42] = c.writeChangesState;
        writeLE<double>(bytes().data() + 18, c.version);
        EXPECT_EQ(open()->repairNeeded(), c.repairNeeded)
            << int(c.writeChangesState) << " " << c.version;
    }
}

TEST_F(DatabaseFileTest, ReadOnlyFileOpensReadOnlyAndRefusesChanges) {
    create();
    // The restriction comes from the file system, not from the open call, which does not ask for
    // read-only. Connecting still works; the refusal comes when a page is added.
    fs.setReadOnly(kPath, true);
    auto file = open();
    EXPECT_TRUE(file->readOnly());
    auto session = file->Connect();
    EXPECT_EQ(nativeErrorOf([&] { session->addPage(PageType::TableRecord, 1); }),
              nativeError::DatabaseReadOnly);
}

// The file stores the last identifier handed out, not the next one: it starts at 0, holds 2 after
// two calls and a commit, and the next session continues with 3.
TEST_F(DatabaseFileTest, ObjectIdentifiersCountFromTheStoredValue) {
    create();
    {
        auto file = open();
        auto session = file->Connect();
        EXPECT_EQ(session->GetNextObjectID(), 1);
        EXPECT_EQ(session->GetNextObjectID(), 2);
        session->ApplyChanges();
    }
    EXPECT_EQ(readLE<int32_t>(bytes().data() + 376), 2);
    auto file = open();
    EXPECT_EQ(file->Connect()->GetNextObjectID(), 3);
}

} // namespace
} // namespace korvane::engine
