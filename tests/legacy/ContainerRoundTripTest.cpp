#include "ContainerCheck.h"
#include "legacy/SingleFileSystem.h"
#include "platform/os/Collation.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace korvane::legacy;
using korvane::legacy::test::checkContainer;

namespace {

using Bytes = std::vector<uint8_t>;
using Model = std::map<std::string, Bytes>;

// Fills the buffer from a generator whose arithmetic wraps at 32 bits, so a given size and seed
// give the same bytes again. The byte is taken from bits 16 to 23 because the low bits of such a
// generator repeat after short cycles.
Bytes content(int64_t size, uint32_t seed) {
    Bytes data(static_cast<size_t>(size));
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return data;
}

// Applies the same change to the container and to the model of what it should hold.
struct Editor {
    TSingleFileSystem& fs;
    Model& model;
    int32_t D; // data bytes per page
    // Pages per extent, which lets scripts place sizes around extent borders for any shape.
    int32_t extent;

    // Opens the file or creates it when absent, and may start beyond its end. The model is changed
    // only after the container has accepted the write. A failed ASSERT leaves just this helper, so
    // the test has to look for fatal failures itself.
    void write(const std::string& name, int64_t offset, const Bytes& data) {
        int h = fs.FileExists(name) ? fs.FileOpen(name, fmExclusiveReadWrite) : fs.FileCreate(name);
        ASSERT_GE(h, 0) << name;
        ASSERT_EQ(fs.FileSeek(h, offset, 0), offset);
        ASSERT_EQ(fs.FileWrite(h, data.data(), int64_t(data.size())), int64_t(data.size())) << name;
        fs.FileClose(h);
        Bytes& file = model[name];
        // A gap before the offset must read as zeros. For small.idx, 3 bytes at 5000 in a file of
        // 100 give 5003 bytes, with 100 to 4999 zero. A write inside the file leaves its size
        // alone.
        if (file.size() < size_t(offset) + data.size())
            file.resize(size_t(offset) + data.size(), 0);
        std::copy(data.begin(), data.end(), file.begin() + offset);
    }
    void create(const std::string& name, int64_t size, uint32_t seed) {
        int h = fs.FileCreate(name);
        ASSERT_GE(h, 0) << name;
        Bytes data = content(size, seed);
        // For size 0 this is a write of nothing, which must report 0 and still leave an empty file
        // behind.
        ASSERT_EQ(fs.FileWrite(h, data.data(), size), size) << name;
        fs.FileClose(h);
        model[name] = data;
    }
    void setSize(const std::string& name, int64_t size) {
        int h = fs.FileOpen(name, fmExclusiveReadWrite);
        ASSERT_GE(h, 0) << name;
        ASSERT_EQ(fs.FileSetSize(h, size), size) << name;
        fs.FileClose(h);
        // Growth is expected to add zeros, even where the file held other data before it was
        // shrunk.
        model[name].resize(size_t(size), 0);
    }
    void remove(const std::string& name) {
        ASSERT_TRUE(fs.DeleteFile(name)) << name;
        model.erase(name);
    }
    void rename(const std::string& from, const std::string& to) {
        ASSERT_TRUE(fs.RenameFile(from, to)) << from << " -> " << to;
        // Map keys are case-sensitive, so a rename that changes only case also moves the entry and
        // the new spelling is expected in listings.
        Bytes data = model[from];
        model.erase(from);
        model[to] = data;
    }
};

using Step = std::function<void(Editor&)>;

// Files from empty to several extents; writes inside, across and beyond pages; deletes,
// renames, shrinking and growing between reopens.
std::vector<Step> mixedScript() {
    return {
        [](Editor& e) {
            e.create("empty.dat", 0, 1);
            e.create("one.dat", 1, 2);
            e.create("d.dat", e.D, 3);
            e.create("d1.dat", e.D + 1, 4);
            e.create("big.dat", int64_t(e.extent * 2 + 3) * e.D + 5, 5);
            e.create("small.idx", 100, 6);
        },
        [](Editor& e) {
            e.write("big.dat", int64_t(e.D) * 3 - 5, content(10, 7));
            e.write("one.dat", 1, content(int64_t(e.D) * 2, 8));
            e.write("small.idx", 5000, content(3, 9));
        },
        [](Editor& e) {
            e.remove("d.dat");
            e.remove("empty.dat");
            e.rename("d1.dat", "renamed.dat");
            e.rename("small.idx", "SMALL.IDX");
        },
        [](Editor& e) {
            e.create("new.dat", int64_t(e.D) * 2 + 7, 10);
            e.setSize("big.dat", int64_t(e.D) * e.extent + 1);
            e.setSize("one.dat", int64_t(e.D) * 5 + 3);
        },
        [](Editor& e) {
            e.setSize("big.dat", 0);
            e.write("big.dat", 17, content(int64_t(e.D) * 3, 11));
            e.setSize("renamed.dat", 10);
            e.setSize("renamed.dat", int64_t(e.D) + 20);
        },
    };
}

// Many small files: the directory grows to many pages, slots are freed and reused.
std::vector<Step> manyFilesScript(int count) {
    return {
        [count](Editor& e) {
            // Sizes run from 0 to 299 and start over, so files 0, 300, 600 and so on are empty.
            for (int i = 0; i < count; ++i)
                e.create("t" + std::to_string(i) + ".dat", i % 300, uint32_t(i));
        },
        [count](Editor& e) {
            for (int i = 0; i < count; i += 3)
                e.remove("t" + std::to_string(i) + ".dat");
        },
        [count](Editor& e) {
            // One file fewer than was removed: of 2000 files, 667 go and 666 come. The seed is
            // shifted by count so that the new contents differ from the first batch.
            for (int i = 0; i < count / 3; ++i)
                e.create("n" + std::to_string(i) + ".idx", (i * 37) % 900, uint32_t(i + count));
            // File 1 is still there, since only multiples of three were removed.
            e.rename("t1.dat", "renamed.dat");
        },
    };
}

// One test instance. The name becomes part of the test name, so it must be unique and made of
// letters and digits.
struct RoundTripCase {
    const char* name;
    TContainerShape shape;
    const char* password;
    std::function<std::vector<Step>()> script;
};

// The test library finds this by argument type, so it has to stay in the namespace of
// RoundTripCase; otherwise failures would show the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class ContainerRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override { korvane::setCollationLocale("en_US"); }
};

void expectContainerHolds(const std::string& path, const std::string& password, const Model& model,
                          const std::string& step) {
    // The checker looks at the closed file before the file system opens it, so structural damage
    // is reported apart from wrong contents.
    auto layout = checkContainer(path, password);
    for (const auto& problem : layout.Problems)
        ADD_FAILURE() << step << ": " << problem;
    EXPECT_EQ(layout.Files.size(), model.size()) << step;

    TSingleFileSystem fs(path, fmOpenContainerReadOnly, password);
    std::vector<std::string> listed;
    TSearchRec rec;
    for (bool found = fs.FindFirst("*", 0, rec); found; found = fs.FindNext(rec))
        listed.push_back(rec.Name);
    // Plain byte order matches the order of the map keys, so SMALL.IDX sorts before big.dat in
    // both lists.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected;
    for (const auto& [name, data] : model)
        expected.push_back(name);
    EXPECT_EQ(listed, expected) << step;

    for (const auto& [name, data] : model) {
        int h = fs.FileOpen(name, fmSharedReadOnly);
        ASSERT_GE(h, 0) << step << ": " << name;
        EXPECT_EQ(fs.FileGetSize(h), int64_t(data.size())) << step << ": " << name;
        // The buffer is 10 bytes longer than the file and filled with 0xEE, so a read past the end
        // shows in the count and zeros that were never delivered show in the contents.
        Bytes read(data.size() + 10, 0xEE);
        EXPECT_EQ(fs.FileRead(h, read.data(), int64_t(read.size())), int64_t(data.size()))
            << step << ": " << name;
        read.resize(data.size());
        EXPECT_TRUE(read == data) << step << ": contents of " << name;
        fs.FileClose(h);
    }
}

} // namespace

TEST_P(ContainerRoundTripTest, HoldsWhatWasWrittenAcrossReopens) {
    const auto& c = GetParam();
    korvane::test::TempDir dir;
    std::string path = dir.file("Data.edb");
    Model model;
    { TSingleFileSystem created(path, fmCreate, c.password, 0, c.shape); }
    // An empty container must already pass the checks before any step is run.
    expectContainerHolds(path, c.password, model, "created");
    int stepNo = 0;
    for (const auto& step : c.script()) {
        ++stepNo;
        {
            TSingleFileSystem fs(path, fmOpenContainerReadWrite, c.password);
            // A page gives 32 of its bytes to other uses, so 4096 leaves 4064 for data.
            Editor editor{fs, model, c.shape.PageSize - 32, c.shape.ExtentPageCount};
            step(editor);
        }
        // A fatal failure inside a step returns only from the helper. Going on would compare a
        // container and a model that no longer received the same changes.
        if (HasFatalFailure())
            return;
        expectContainerHolds(path, c.password, model, "step " + std::to_string(stepNo));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ContainerRoundTripTest,
    ::testing::Values(RoundTripCase{"PlainNormal", NormalShape, "", mixedScript},
                      RoundTripCase{"EncryptedNormal", NormalShape, "Secret 1", mixedScript},
                      RoundTripCase{"PlainCompact", CompactShape, "", mixedScript},
                      RoundTripCase{"EncryptedCompact", CompactShape, "pw", mixedScript},
                      RoundTripCase{"EncryptedLarge", LargeShape, "large", mixedScript},
                      RoundTripCase{"ManyFilesPlainNormal", NormalShape, "",
                                    [] { return manyFilesScript(2000); }},
                      RoundTripCase{"ManyFilesEncryptedCompact", CompactShape, "many",
                                    [] { return manyFilesScript(400); }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
