/*
 * Builds small containers through TSingleFileSystem, then reads the file back as raw bytes to pin
 * down where headers, page types, links, check values and enciphered data sit on disk. The usual
 * path is to write in an inner scope that closes the container, load the bytes, and let
 * checkContainer report page numbers that pageAt turns into offsets. The container header starts
 * at byte 280. In a page, the chain link is at 0, the check value at 4, the type at 8, the cipher
 * flag at 9, and data begins at 32. Each test has its own temporary directory, so nothing carries
 * over between them.
 */
#include "ContainerCheck.h"
#include "ContainerTestSupport.h"
#include "legacy/CipherMachine.h"
#include "legacy/LegacyError.h"
#include "legacy/PasswordHeader.h"
#include "platform/os/Collation.h"
#include "platform/os/LittleEndian.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

using namespace korvane::legacy;
using namespace korvane::legacy::test;
using korvane::readLE;

namespace {

// 4096 bytes less the 32-byte page header. A file of D bytes fills one data page, and one byte
// more needs a second.
constexpr int32_t D = 4064; // data bytes of a normal page

class ContainerLayoutTest : public ::testing::Test {
protected:
    // Names are compared under the collation, so the locale is fixed before a test opens a
    // container; lookups such as "F2.DAT" for f2.dat depend on it.
    void SetUp() override { korvane::setCollationLocale("en_US"); }
    std::string path() const { return dir.file("Data.edb"); }

    korvane::test::TempDir dir;
};

// Recomputes a check value independently of the container code: the XOR of little-endian 32-bit
// words. Up to three bytes after the last whole word are ignored; the sizes used here, 3584 and
// 4064, leave none.
uint32_t xorWords(const uint8_t* data, size_t size) {
    uint32_t x = 0;
    for (size_t i = 0; i + 4 <= size; i += 4)
        x ^= readLE<uint32_t>(data + i);
    return x;
}

// Derives the page key as a reader of the raw file must: the password header is copied from offset
// 52 of the container header, byte 332 of the file, and testPassword turns it and the password
// into the key. The password must be the one the container was created with.
TCipherMachine pageCipher(const Bytes& file, const std::string& password) {
    TPasswordHeader header;
    std::memcpy(header.bytes.data(), file.data() + 280 + 52, header.bytes.size());
    auto key = testPassword(header, password);
    EXPECT_TRUE(key.has_value());
    return TCipherMachine(key->data(), key->size());
}

} // namespace

TEST_F(ContainerLayoutTest, PlainContainerPlacesHeadersAndPagesAtFixedOffsets) {
    {
        TSingleFileSystem fs(path(), fmCreate, "");
        // One file exactly fills a page and the other exceeds it by a byte, so the page counts
        // checked below, 1 and 2, catch an off-by-one at the boundary.
        putFile(fs, "exact.dat", pattern(D, 1));
        putFile(fs, "over.dat", pattern(D + 1, 2));
    }
    Bytes file = readBytes(path());
    ASSERT_GE(file.size(), 280u + 4096u);
    EXPECT_EQ(std::memcmp(file.data(), "KVPARTHD", 8), 0);
    EXPECT_EQ(readLE<int64_t>(file.data() + 8), 2147483647);
    EXPECT_EQ(file[16], 0) << "single part: no next part";
    EXPECT_EQ(std::memcmp(file.data() + 280, "KVSFSSGN", 8), 0);
    EXPECT_FLOAT_EQ(readLE<float>(file.data() + 280 + 12), 2.8f);
    EXPECT_EQ(readLE<int32_t>(file.data() + 280 + 16), 4096);
    EXPECT_EQ(readLE<int32_t>(file.data() + 280 + 20), 8);
    EXPECT_EQ(readLE<int32_t>(file.data() + 280 + 24), 1);
    EXPECT_EQ(file[280 + 224], 0) << "not encrypted";

    auto layout = checkContainer(path(), "");
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    // No bytes may follow the last page: the file ends where page number TotalPages would start.
    EXPECT_EQ(file.size(), pageAt(layout.TotalPages, 4096));
    ASSERT_EQ(layout.DirectoryPageNumbers.size(), 1u);
    EXPECT_EQ(file[pageAt(layout.DirectoryPageNumbers[0], 4096) + 8], 1);
    // These three pages are looked up by fixed number rather than through the layout, because a
    // new container must place them at 1, 2 and 3.
    EXPECT_EQ(file[pageAt(1, 4096) + 8], 4) << "PFS page";
    EXPECT_EQ(file[pageAt(2, 4096) + 8], 2) << "GAM page";
    EXPECT_EQ(file[pageAt(3, 4096) + 8], 3) << "SGAM page";
    EXPECT_EQ(layout.Files["exact.dat"].DataPages.size(), 1u);
    EXPECT_EQ(layout.Files["over.dat"].DataPages.size(), 2u);
    for (int32_t n : layout.Files["over.dat"].DataPages)
        EXPECT_EQ(file[pageAt(n, 4096) + 8], 6);
}

// The check value is an XOR of the header's words, so one flipped bit anywhere changes the result.
// A reserved byte is chosen so that no field holds a bad value and the check alone can cause the
// refusal.
TEST_F(ContainerLayoutTest, HeaderWithWrongCheckValueIsRefused) {
    { TSingleFileSystem fs(path(), fmCreate, ""); }
    Bytes file = readBytes(path());
    file[280 + 240] ^= 0x01; // a reserved byte, covered by the check value
    writeBytes(path(), file);
    try {
        TSingleFileSystem fs(path(), fmOpenContainerReadOnly, "");
        FAIL() << "opened";
    } catch (const ELegacyError& e) {
        EXPECT_EQ(e.Message(),
                  "TSingleFileSystem.LoadHeader - Invalid container file, header is corrupted.");
    }
}

TEST_F(ContainerLayoutTest, EncryptedDirectoryPageCarriesOnlyItsEntries) {
    {
        TSingleFileSystem fs(path(), fmCreate, "pass");
        putFile(fs, "first.dat", pattern(10, 3));
    }
    Bytes file = readBytes(path());
    auto layout = checkContainer(path(), "pass");
    ASSERT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    uint8_t* page = file.data() + pageAt(layout.DirectoryPageNumbers[0], 4096);
    EXPECT_EQ(page[9], 1) << "directory pages are enciphered";
    // The check value is compared before deciphering, since it covers the bytes as stored on disk.
    // It spans seven entries of 512 bytes, 3584 in all, and leaves out the last 480 bytes of the
    // page.
    EXPECT_EQ(readLE<uint32_t>(page + 4), xorWords(page + 32, 3584));

    Bytes entries(page + 32, page + 32 + 3584);
    pageCipher(file, "pass").Decrypt(entries.data(), entries.size());
    // Within an entry the name starts at byte 224 and ends with a zero, and the 64-bit file size
    // is at byte 4.
    EXPECT_STREQ(reinterpret_cast<const char*>(entries.data() + 224), "first.dat");
    EXPECT_EQ(readLE<int64_t>(entries.data() + 4), 10);

    // Bytes after the 3584 belong to nothing: junk there changes nothing.
    std::memset(page + 32 + 3584, 0xA5, 4096 - 32 - 3584);
    writeBytes(path(), file);
    TSingleFileSystem fs(path(), fmOpenContainerReadOnly, "pass");
    EXPECT_EQ(getFile(fs, "first.dat"), pattern(10, 3));
}

// D + 100 bytes take two data pages, so the map must list two page numbers in file order, as
// 32-bit values at bytes 32 and 36. They are read without deciphering, which works only while map
// pages stay plain.
TEST_F(ContainerLayoutTest, MapPagesStayPlainWhileDataPagesAreEnciphered) {
    Bytes data = pattern(D + 100, 4);
    {
        TSingleFileSystem fs(path(), fmCreate, "pass");
        putFile(fs, "t.dat", data);
    }
    Bytes file = readBytes(path());
    auto layout = checkContainer(path(), "pass");
    ASSERT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    const auto& t = layout.Files["t.dat"];
    ASSERT_EQ(t.MapPages.size(), 1u);
    const uint8_t* map = file.data() + pageAt(t.MapPages[0], 4096);
    EXPECT_EQ(map[9], 0);
    EXPECT_EQ(readLE<int32_t>(map + 32), t.DataPages[0]);
    EXPECT_EQ(readLE<int32_t>(map + 36), t.DataPages[1]);

    const uint8_t* first = file.data() + pageAt(t.DataPages[0], 4096);
    EXPECT_EQ(first[9], 1);
    Bytes stored(first + 32, first + 32 + D);
    // Checked before deciphering: without it, data stored in plain form with a cipher that did
    // nothing would also pass the comparison below.
    EXPECT_FALSE(std::equal(stored.begin(), stored.end(), data.begin()));
    pageCipher(file, "pass").Decrypt(stored.data(), stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), data.begin()));
}

// Five files fill entries 0 to 4 and the third is deleted. Lookup, open and listing must all skip
// its entry, and the next file created must take it instead of extending the directory.
TEST_F(ContainerLayoutTest, DeletedSlotIsReusedAndInvisible) {
    TSingleFileSystem fs(path(), fmCreate, "");
    for (int i = 0; i < 5; ++i)
        putFile(fs, "f" + std::to_string(i) + ".dat", pattern(100, uint8_t(i)));
    ASSERT_TRUE(fs.DeleteFile("F2.DAT"));
    EXPECT_FALSE(fs.FileExists("f2.dat"));
    EXPECT_LT(fs.FileOpen("f2.dat", fmSharedReadOnly), 0);
    TSearchRec rec;
    int listed = 0;
    for (bool found = fs.FindFirst("*.dat", 0, rec); found; found = fs.FindNext(rec)) {
        EXPECT_NE(rec.Name, "f2.dat");
        ++listed;
    }
    EXPECT_EQ(listed, 4);

    putFile(fs, "new.dat", pattern(5, 9));
    EXPECT_EQ(fs.Header().DIRElementsCount, 5);
    // The check reads the file by path while fs is still open, so it also requires the changes to
    // have reached the file by now.
    auto layout = checkContainer(path(), "");
    EXPECT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    // Entries count from 0, so 2 is the place f2.dat left.
    EXPECT_EQ(layout.Files["new.dat"].Entry, 2);
}

// A directory page holds seven entries (7 * 512 = 3584 bytes), so the eighth file forces a second
// page. Empty files keep data pages out of the picture. The first page's link, at byte 0, must
// then name the second.
TEST_F(ContainerLayoutTest, EighthFileAddsALinkedDirectoryPage) {
    TSingleFileSystem fs(path(), fmCreate, "");
    for (int i = 0; i < 7; ++i)
        putFile(fs, "f" + std::to_string(i), {});
    EXPECT_EQ(fs.Header().DIRPageCount, 1);
    putFile(fs, "f7", {});
    EXPECT_EQ(fs.Header().DIRPageCount, 2);
    EXPECT_EQ(fs.Header().DIRElementsCount, 8);

    auto layout = checkContainer(path(), "");
    EXPECT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    ASSERT_EQ(layout.DirectoryPageNumbers.size(), 2u);
    Bytes file = readBytes(path());
    EXPECT_EQ(readLE<int32_t>(file.data() + pageAt(layout.DirectoryPageNumbers[0], 4096)),
              layout.DirectoryPageNumbers[1]);
}

TEST_F(ContainerLayoutTest, GrowingPastTheFirstPfsRangePlacesTheSecondPfsPage) {
    // A compact PFS page covers 2048 extents of 2 pages: pages 1 to 4096.
    Bytes data = pattern(size_t{4200} * 512, 5);
    {
        TSingleFileSystem fs(path(), fmCreate, "", 0, CompactShape);
        putFile(fs, "big.dat", data);
        EXPECT_EQ(fs.Header().PFSPageCount, 2);
        EXPECT_EQ(fs.Header().GAMPageCount, 1);
    }
    auto layout = checkContainer(path(), "");
    EXPECT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    Bytes file = readBytes(path());
    // The first PFS range ends at page 4096, so the second PFS page belongs at 4097, even though
    // that falls in the middle of the file's growth.
    EXPECT_EQ(file[pageAt(4097, 544) + 8], 4);
    TSingleFileSystem fs(path(), fmOpenContainerReadOnly, "");
    EXPECT_EQ(getFile(fs, "big.dat"), data);
}

TEST_F(ContainerLayoutTest, LargeFilesTakeWholeExtentsSmallFilesShareMixedOnes) {
    TSingleFileSystem fs(path(), fmCreate, "");
    putFile(fs, "small1.dat", pattern(10, 1));
    putFile(fs, "large.dat", pattern(size_t{20} * D, 2));
    putFile(fs, "small2.dat", pattern(10, 3));
    auto layout = checkContainer(path(), "");
    ASSERT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    // Page 0 is the header page, so extents start at page 1: pages 1 to 8 give 0 and page 9 gives
    // 1.
    auto extentOf = [](int32_t page) { return (page - 1) / 8; };
    std::set<int32_t> largeExtents;
    for (int32_t page : layout.Files["large.dat"].DataPages)
        largeExtents.insert(extentOf(page));
    EXPECT_EQ(largeExtents.size(), 3u) << "20 pages in whole extents of 8";
    std::set<int32_t> smallExtents[2];
    for (int i = 0; i < 2; ++i) {
        const auto& small = layout.Files[i == 0 ? "small1.dat" : "small2.dat"];
        // Map pages count as well as data pages, since a small file's map must not land in an
        // extent reserved for the large file either.
        for (const auto* pages : {&small.MapPages, &small.DataPages})
            for (int32_t page : *pages) {
                EXPECT_EQ(largeExtents.count(extentOf(page)), 0u) << page;
                smallExtents[i].insert(extentOf(page));
            }
    }
    std::vector<int32_t> shared;
    // set_intersection needs sorted input, which std::set iteration supplies.
    std::set_intersection(smallExtents[0].begin(), smallExtents[0].end(), smallExtents[1].begin(),
                          smallExtents[1].end(), std::back_inserter(shared));
    EXPECT_FALSE(shared.empty()) << "small files share a mixed extent";
}

// A small write in the middle of a page must leave its other bytes alone, yet refresh the check
// value over the whole data area. Bytes 2000 to 2009 change; 1999 and 2010 must not.
TEST_F(ContainerLayoutTest, TenByteWriteRewritesOnlyThoseBytesOfThePage) {
    {
        TSingleFileSystem fs(path(), fmCreate, "");
        putFile(fs, "t.dat", pattern(D, 6));
    }
    Bytes before = readBytes(path());
    {
        TSingleFileSystem fs(path(), fmOpenContainerReadWrite, "");
        int h = fs.FileOpen("t.dat", fmExclusiveReadWrite);
        ASSERT_EQ(fs.FileSeek(h, 2000, 0), 2000);
        Bytes ten(10, 0x5A);
        ASSERT_EQ(fs.FileWrite(h, ten.data(), 10), 10);
        fs.FileClose(h);
    }
    Bytes after = readBytes(path());
    auto layout = checkContainer(path(), "");
    ASSERT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    size_t page = pageAt(layout.Files["t.dat"].DataPages[0], 4096);
    for (size_t i = 0; i < size_t(D); ++i) {
        uint8_t expected = (i >= 2000 && i < 2010) ? 0x5A : before[page + 32 + i];
        ASSERT_EQ(after[page + 32 + i], expected) << i;
    }
    EXPECT_EQ(readLE<uint32_t>(after.data() + page + 4), xorWords(after.data() + page + 32, D));
    // Makes sure the write really altered the check value, so that the match above is not met by
    // the old one.
    EXPECT_NE(readLE<uint32_t>(after.data() + page + 4),
              readLE<uint32_t>(before.data() + page + 4));
}
