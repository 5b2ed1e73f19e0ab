#include "ContainerTestSupport.h"
#include "legacy/LegacyError.h"
#include "platform/os/Collation.h"
#include "platform/os/LittleEndian.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <map>

using namespace korvane::legacy;
using namespace korvane::legacy::test;

namespace {

// The ways a damaged container may be answered: one of the container's own errors when it
// is opened or a file's map is read, or fewer bytes than asked.
bool isContainerError(const std::string& message) {
    for (const char* prefix : {"File ", "TSingleFileSystem.", "TFreeSpaceManager.", "TDIRManager.",
                               "TUserFilePageMapManager."}) {
        if (message.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

struct DamageCase {
    const char* name;
    TContainerShape shape;
    const char* password;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class ContainerDamageTest : public ::testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override {
        korvane::setCollationLocale("en_US");
        const auto& c = GetParam();
        const int32_t d = c.shape.PageSize - 32;
        files = {{"multi.dat", pattern(size_t(d) * 3 + 50, 1)},
                 {"small.dat", pattern(10, 2)},
                 {"empty.idx", {}}};
        for (int i = 0; i < 8; ++i)
            files["f" + std::to_string(i) + ".dat"] = pattern(size_t(i) * 40 + 1, uint8_t(i));
        TSingleFileSystem fs(path(), fmCreate, c.password, 0, c.shape);
        for (const auto& [name, data] : files)
            putFile(fs, name, data);
    }
    std::string path() const { return dir.file("Data.edb"); }

    // Opens the damaged bytes and reads every file; only the container's errors or short,
    // correct reads are acceptable. Content is compared unless the page cipher flag itself
    // was hit: that flag is not covered by any check value.
    void expectGracefulFailure(const Bytes& damaged, const std::string& what, bool compare) {
        std::string damagedPath = dir.file("damaged.edb");
        writeBytes(damagedPath, damaged);
        try {
            TSingleFileSystem fs(damagedPath, fmOpenContainerReadOnly, GetParam().password);
            for (const auto& [name, data] : files) {
                try {
                    int h = fs.FileOpen(name, fmSharedReadOnly);
                    if (h < 0)
                        continue;
                    Bytes got(data.size() + 16);
                    int64_t n = fs.FileRead(h, got.data(), int64_t(got.size()));
                    fs.FileClose(h);
                    ASSERT_GE(n, 0) << what;
                    if (compare) {
                        ASSERT_LE(n, int64_t(data.size())) << what << ": " << name;
                        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, data.begin()))
                            << what << ": " << name;
                    }
                } catch (const ELegacyError& e) {
                    ASSERT_TRUE(isContainerError(e.Message())) << what << ": " << e.Message();
                }
            }
        } catch (const ELegacyError& e) {
            ASSERT_TRUE(isContainerError(e.Message())) << what << ": " << e.Message();
        }
    }

    korvane::test::TempDir dir;
    std::map<std::string, Bytes> files;
};

} // namespace

TEST_P(ContainerDamageTest, TruncatedContainerFailsCleanly) {
    const Bytes pristine = readBytes(path());
    const size_t pageSize = size_t(GetParam().shape.PageSize);
    std::vector<size_t> lengths = {0, 7, 279, 280, 300, 535, 536};
    for (size_t at = 280 + pageSize; at < pristine.size(); at += pageSize) {
        lengths.push_back(at);
        lengths.push_back(at + 20);
        lengths.push_back(at + pageSize / 2);
    }
    lengths.push_back(pristine.size() - 1);
    for (size_t length : lengths) {
        if (length > pristine.size())
            continue;
        expectGracefulFailure(Bytes(pristine.begin(), pristine.begin() + length),
                              "cut at " + std::to_string(length), true);
        if (HasFatalFailure())
            return;
    }
}

TEST_P(ContainerDamageTest, FlippedBytesFailCleanly) {
    const Bytes pristine = readBytes(path());
    const size_t pageSize = size_t(GetParam().shape.PageSize);
    // Every field of the part and container headers and of each page header, and data bytes
    // at the start, middle and end of each page, with the lowest bit flipped...
    std::vector<std::pair<size_t, uint8_t>> flips;
    for (size_t at : {0, 7, 8, 12, 15, 16, 100})
        flips.emplace_back(at, 0x01);
    for (size_t i = 0; i < 256; i += 4)
        flips.emplace_back(280 + i, 0x01);
    for (size_t page = 280 + pageSize; page < pristine.size(); page += pageSize) {
        for (size_t offset : {size_t(0), size_t(4), size_t(8), size_t(9), size_t(10), size_t(32),
                              pageSize / 2, pageSize - 1})
            flips.emplace_back(page + offset, 0x01);
    }
    // ...and a bounded sweep over the whole file with the highest bit flipped.
    for (size_t at = 1; at < pristine.size(); at += pristine.size() / 150 + 1)
        flips.emplace_back(at, 0x80);

    for (auto [at, mask] : flips) {
        if (at >= pristine.size())
            continue;
        bool cipherFlag = at > 280 && (at - 280) % pageSize == 9;
        Bytes damaged = pristine;
        damaged[at] ^= mask;
        expectGracefulFailure(damaged, "flip at " + std::to_string(at), !cipherFlag);
        if (HasFatalFailure())
            return;
    }
}

TEST_P(ContainerDamageTest, OverwrittenPageNumbersFailCleanly) {
    const Bytes pristine = readBytes(path());
    const size_t pageSize = size_t(GetParam().shape.PageSize);
    // -1, a huge and a small page number over each chain link and the first data words.
    for (size_t page = 280 + pageSize; page + 40 <= pristine.size(); page += pageSize) {
        for (size_t offset : {size_t(0), size_t(32)}) {
            for (int32_t value : {-1, 0x7FFFFFFF, 1}) {
                Bytes damaged = pristine;
                korvane::writeLE(damaged.data() + page + offset, value);
                expectGracefulFailure(damaged, "page number at " + std::to_string(page + offset),
                                      true);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ContainerDamageTest,
                         ::testing::Values(DamageCase{"EncryptedNormal", NormalShape, "pw"},
                                           DamageCase{"PlainCompact", CompactShape, ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A directory entry is where readers learn how large a file is and size their buffers by it:
// a size no page of the container could hold must stop the open, not reach them.
TEST(ContainerDirectoryTest, FileSizesBeyondTheContainerAreRefused) {
    korvane::test::TempDir dir;
    const std::string path = dir.file("Data.edb");
    {
        TSingleFileSystem fs(path, fmCreate, "", 0, NormalShape);
        putFile(fs, "a.dat", pattern(5000, 1));
        putFile(fs, "b.idx", pattern(10, 2));
    }
    const Bytes pristine = readBytes(path);
    const size_t header = 280;
    const int32_t dirPage = korvane::readLE<int32_t>(pristine.data() + header + 40);
    const int32_t entries = korvane::readLE<int32_t>(pristine.data() + header + 44);
    const int32_t totalPages = korvane::readLE<int32_t>(pristine.data() + header + 48);
    const int64_t capacity = int64_t(totalPages) * (NormalShape.PageSize - 32);
    ASSERT_GE(entries, 2);
    const size_t page = pageAt(dirPage, NormalShape.PageSize);
    for (int32_t entry = 0; entry < entries; ++entry) {
        for (int64_t size : {int64_t(-1), capacity + 1, int64_t(0x5d00000000000125)}) {
            Bytes damaged = pristine;
            korvane::writeLE(damaged.data() + page + 32 + size_t(entry) * 512 + 4, size);
            damaged[page + 10] = 2; // the page's check value is not what is under test
            const std::string damagedPath = dir.file("damaged.edb");
            writeBytes(damagedPath, damaged);
            try {
                TSingleFileSystem fs(damagedPath, fmOpenContainerReadOnly, "");
                ADD_FAILURE() << "entry " << entry << " with size " << size << " was accepted";
            } catch (const ELegacyError& e) {
                EXPECT_EQ(e.Message().rfind("TDIRManager.Load - invalid file size", 0), 0u)
                    << e.Message();
            }
        }
    }
}

// The extent size sets how many extents a map page describes: one too large for any must
// stop the open with the header's error, before any map is read.
TEST(ContainerHeaderTest, ExtentsNoMapPageCanDescribeAreRefused) {
    korvane::test::TempDir dir;
    const std::string path = dir.file("Data.edb");
    {
        TSingleFileSystem fs(path, fmCreate, "", 0, NormalShape);
        putFile(fs, "a.dat", pattern(5000, 1));
    }
    const Bytes pristine = readBytes(path);
    const size_t header = 280;
    const int32_t bitsInAPage = 8 * (NormalShape.PageSize - 32);
    for (int32_t extent : {bitsInAPage - 1, bitsInAPage + 1, int32_t(1) << 16}) {
        Bytes damaged = pristine;
        uint8_t* at = damaged.data() + header;
        // The header's check value is the XOR of its words: keep it right.
        const uint32_t check = korvane::readLE<uint32_t>(at + 8) ^
                               korvane::readLE<uint32_t>(at + 20) ^ uint32_t(extent);
        korvane::writeLE(at + 20, extent);
        korvane::writeLE(at + 8, check);
        const std::string damagedPath = dir.file("damaged.edb");
        writeBytes(damagedPath, damaged);
        try {
            TSingleFileSystem fs(damagedPath, fmOpenContainerReadOnly, "");
            ADD_FAILURE() << "an extent of " << extent << " pages was accepted";
        } catch (const ELegacyError& e) {
            EXPECT_EQ(e.Message(),
                      "TSingleFileSystem.LoadHeader - Invalid container file, header is corrupted.")
                << extent;
        }
    }
}

// A file's map names the pages that hold its data: a number outside the container must stop
// whatever reads, shrinks or frees the file, before that page is touched.
TEST(ContainerMapTest, DataPageNumbersOutsideTheContainerAreRefused) {
    korvane::test::TempDir dir;
    const std::string path = dir.file("Data.edb");
    const int32_t data = NormalShape.PageSize - 32;
    {
        TSingleFileSystem fs(path, fmCreate, "", 0, NormalShape);
        putFile(fs, "a.dat", pattern(size_t(data) * 2 + 10, 1));
    }
    const Bytes pristine = readBytes(path);
    const size_t header = 280;
    const int32_t dirPage = korvane::readLE<int32_t>(pristine.data() + header + 40);
    const int32_t totalPages = korvane::readLE<int32_t>(pristine.data() + header + 48);
    const int32_t mapPage =
        korvane::readLE<int32_t>(pristine.data() + pageAt(dirPage, NormalShape.PageSize) + 32);
    const size_t map = pageAt(mapPage, NormalShape.PageSize);
    for (int32_t pageNo : {0, -5, totalPages, int32_t(0x7fffffff)}) {
        for (bool shrink : {false, true}) {
            Bytes damaged = pristine;
            korvane::writeLE(damaged.data() + map + 32 + 4, pageNo); // the second data page
            damaged[map + 10] = 2; // the map page's check value is not what is under test
            const std::string damagedPath = dir.file("damaged.edb");
            writeBytes(damagedPath, damaged);
            try {
                TSingleFileSystem fs(damagedPath, fmOpenContainerReadWrite, "");
                const int h = fs.FileOpen("a.dat", fmSharedReadWrite);
                ASSERT_GE(h, 0);
                if (shrink) {
                    fs.FileSetSize(h, 10);
                } else {
                    Bytes got(size_t(data) * 3);
                    fs.FileRead(h, got.data(), int64_t(got.size()));
                }
                ADD_FAILURE() << "page " << pageNo << " was used, shrink " << shrink;
            } catch (const ELegacyError& e) {
                EXPECT_EQ(e.Message(),
                          "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.")
                    << pageNo;
            }
        }
    }
}
