/*
 * Exercises the operations callers use on a container: opening, naming, renaming, deleting,
 * seeking, growing and sharing it through TPlainFileSystem. Failures arrive in two ways. Opening a
 * container, and the adapter's OpenFile, throw ELegacyError, whose text errorOf captures for
 * comparison; calls on files inside a container answer with a negative handle, false, -1 or 0.
 * Tests that refuse or replace something then run checkContainer or reread contents, to show that
 * the container was left consistent.
 */
#include "ContainerCheck.h"
#include "ContainerTestSupport.h"
#include "legacy/LegacyError.h"
#include "legacy/PlainFileSystem.h"
#include "platform/os/Collation.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>

using namespace korvane::legacy;
using namespace korvane::legacy::test;

namespace {

class ContainerOperationsTest : public ::testing::Test {
protected:
    // Must come before a container is opened, because file names are matched under this collation,
    // including the code-page letters used below.
    void SetUp() override { korvane::setCollationLocale("en_US"); }
    std::string path() const { return dir.file("Data.edb"); }

    korvane::test::TempDir dir;
};

// Turns an action's outcome into a string, so that one comparison covers both a wrong message and
// a missing exception: "no error" matches none of the expected texts. Exceptions of other types
// pass through and fail the test.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELegacyError& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST_F(ContainerOperationsTest, OpenAndCreateReportTheirFailures) {
    std::string missing = dir.file("none.edb");
    std::string foreign = dir.file("foreign.edb");
    // 5000 bytes are more than the 280-byte part header and one 4096-byte page, so the file is
    // refused for its content and not for being short.
    writeBytes(foreign, pattern(5000, 1));
    // Each action builds a temporary TSingleFileSystem, so only the constructor is under test. The
    // lambdas capture the local paths by reference, which holds because they run inside this
    // function.
    struct {
        const char* what;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {"missing file", [&] { TSingleFileSystem(missing, fmOpenContainerReadOnly, ""); },
         "File '" + missing + "' not found"},
        {"foreign file", [&] { TSingleFileSystem(foreign, fmOpenContainerReadOnly, ""); },
         "File foreign.edb has corrupted header."},
        {"page too small",
         [&] {
             // One byte below the smallest page size, which is 32 header bytes plus 512 of data.
             TSingleFileSystem(path(), fmCreate, "", 0, TContainerShape{543, 8});
         },
         "TPageFileManager.Create - page size should be >= 544bytes ."},
        {"no pages per extent",
         [&] {
             TSingleFileSystem(path(), fmCreate, "", 0, TContainerShape{4096, 0});
         },
         "TPageFileManager.Create - extent page count should be >= 1 Page."},
        {"part too small", [&] { TSingleFileSystem(path(), fmCreate, "", 0, NormalShape, 379); },
         "File part size is too small. Minimal part size is 380"},
        {"password too long", [&] { TSingleFileSystem(path(), fmCreate, std::string(33, 'p')); },
         "Password length should be shorter then 32"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and c.what tells
    // which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.action), c.message) << c.what;
}

TEST_F(ContainerOperationsTest, WrongAndEmptyPasswordsAreRefused) {
    { TSingleFileSystem fs(path(), fmCreate, "Right"); }
    std::string refused =
        "TSingleFileSystem.Create - invalid password specified, file name = \"" + path() + "\"";
    // Passwords respect case, unlike file names, and an empty password on an encrypted container
    // gets the same message as a wrong one.
    for (const char* password : {"right", "Wrong", ""})
        EXPECT_EQ(errorOf([&] { TSingleFileSystem(path(), fmOpenContainerReadOnly, password); }),
                  refused)
            << password;
    EXPECT_NO_THROW(TSingleFileSystem(path(), fmOpenContainerReadOnly, "Right"));

    std::string plain = dir.file("plain.edb");
    { TSingleFileSystem fs(plain, fmCreate, ""); }
    // A container created without a password ignores whatever password it is opened with.
    EXPECT_NO_THROW(TSingleFileSystem(plain, fmOpenContainerReadOnly, "anything"));
}

// Covers how a name is resolved: case is ignored, one leading backslash is allowed, and both
// slashes separate folders. The steps build on each other, since the listings at the end depend on
// what was created, moved and deleted before.
TEST_F(ContainerOperationsTest, NamesAndPathsAreFoundWithoutCase) {
    TSingleFileSystem fs(path(), fmCreate, "");
    putFile(fs, "Table.dat", pattern(50, 1));
    EXPECT_TRUE(fs.FileExists("TABLE.DAT"));
    EXPECT_TRUE(fs.FileExists("\\table.dat"));
    EXPECT_EQ(getFile(fs, "tAbLe.DaT"), pattern(50, 1));
    EXPECT_FALSE(fs.FileExists("\\"));
    EXPECT_FALSE(fs.FileExists("/"));
    EXPECT_FALSE(fs.FileExists(""));
    EXPECT_FALSE(fs.FileExists("Table"));
    // The literal is split because a hex escape takes in all hex digits that follow: the "e" of
    // "e.dat" would otherwise become part of \xDF.
    putFile(fs,
            "Gr\xF6\xDF"
            "e.dat",
            {}); // code-page letters, matched under the collation
    EXPECT_TRUE(fs.FileExists("GR\xD6\xDF"
                              "E.DAT"));
    // Matching ignores case but not the letters themselves, so plain "o" and "s" do not stand in
    // for the code-page ones.
    EXPECT_FALSE(fs.FileExists("Grose.dat"));
    // Also needed by the root listing below, which expects no files left there.
    ASSERT_TRUE(fs.DeleteFile("Gr\xF6\xDF"
                              "e.dat"));

    // Creating a file in an unknown folder fails, while renaming into one creates the folder, so
    // the order of these two lines matters.
    EXPECT_EQ(fs.FileCreate("sub\\x.dat"), sfsNotFound) << "folder must exist";
    ASSERT_TRUE(fs.RenameFile("table.dat", "Sub/Moved.dat")) << "the folder is created";
    EXPECT_FALSE(fs.FileExists("table.dat"));
    EXPECT_TRUE(fs.FileExists("SUB\\MOVED.DAT"));
    // A ".." step is resolved before lookup, but an empty step between two backslashes is not
    // dropped, so the next path finds nothing.
    EXPECT_TRUE(fs.FileExists("sub\\..\\sub\\moved.dat"));
    EXPECT_FALSE(fs.FileExists("sub\\\\moved.dat"));
    TSearchRec rec;
    ASSERT_TRUE(fs.FindFirst("sub\\*.DAT", 0, rec));
    // A search inside a folder returns the bare name, in the case given to the rename.
    EXPECT_EQ(rec.Name, "Moved.dat");
    EXPECT_EQ(rec.Size, 50);
    EXPECT_FALSE(fs.FindNext(rec));
    // With attribute 0 folders are left out, so a root holding only Sub gives no match;
    // faDirectory brings it in.
    EXPECT_FALSE(fs.FindFirst("*", 0, rec)) << "the root holds only the folder";
    ASSERT_TRUE(fs.FindFirst("*", faDirectory, rec));
    EXPECT_EQ(rec.Name, "Sub");
    EXPECT_EQ(rec.Attr, faDirectory);
}

TEST_F(ContainerOperationsTest, RenameAndDeleteFollowTheirRules) {
    TSingleFileSystem fs(path(), fmCreate, "");
    putFile(fs, "Table.dat", pattern(50, 1));
    putFile(fs, "other.dat", pattern(5, 2));

    // The new name matches the file's own entry when case is ignored, and this must not count as a
    // name already taken.
    EXPECT_TRUE(fs.RenameFile("table.dat", "TABLE.DAT")) << "a change of case only";
    TSearchRec rec;
    ASSERT_TRUE(fs.FindFirst("t*", 0, rec));
    EXPECT_EQ(rec.Name, "TABLE.DAT");
    EXPECT_FALSE(fs.RenameFile("table.dat", "Other.dat")) << "the new name is taken";
    EXPECT_FALSE(fs.RenameFile("missing.dat", "x.dat"));

    // An open handle, even a shared read-only one, blocks renaming, deleting and replacing. The
    // same FileCreate succeeds once the handle is closed.
    int h = fs.FileOpen("other.dat", fmSharedReadOnly);
    ASSERT_GE(h, 0);
    EXPECT_FALSE(fs.RenameFile("other.dat", "x.dat")) << "open";
    EXPECT_FALSE(fs.DeleteFile("other.dat")) << "open";
    EXPECT_EQ(fs.FileCreate("OTHER.dat"), sfsCannotReplace);
    fs.FileClose(h);
    EXPECT_FALSE(fs.DeleteFile("missing.dat"));

    int created = fs.FileCreate("other.dat");
    ASSERT_GE(created, 0) << "an existing closed file is replaced";
    EXPECT_EQ(fs.FileGetSize(created), 0);
    fs.FileClose(created);
    // Replacing other.dat must not disturb the pages of its neighbour.
    EXPECT_EQ(getFile(fs, "table.dat"), pattern(50, 1));
    auto layout = checkContainer(path(), "");
    EXPECT_TRUE(layout.Problems.empty()) << layout.Problems.front();
}

// The third argument of FileSeek picks the origin: 0 the start, 1 the current position, 2 the end.
// The file has 3 * 4064 + 11 = 12203 bytes, so seeking -20 from the end gives 12183, and a read of
// 100 returns just the 20 that remain.
TEST_F(ContainerOperationsTest, SeekReadAndSizeWorkOnPositions) {
    TSingleFileSystem fs(path(), fmCreate, "key");
    Bytes data = pattern(3 * 4064 + 11, 3);
    putFile(fs, "t.dat", data);
    int h = fs.FileOpen("t.dat", fmExclusiveReadWrite);
    EXPECT_EQ(fs.FileSeek(h, -20, 2), int64_t(data.size()) - 20);
    Bytes tail(100);
    EXPECT_EQ(fs.FileRead(h, tail.data(), 100), 20);
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 20, data.end() - 20));
    EXPECT_EQ(fs.FileRead(h, tail.data(), 100), 0) << "at the end";
    EXPECT_EQ(fs.FileSeek(h, 4060, 0), 4060);
    EXPECT_EQ(fs.FileSeek(h, 2, 1), 4062);
    Bytes across(8);
    // Starting at 4062, two bytes come from the first page and six from the second, leaving the
    // position at 4070.
    EXPECT_EQ(fs.FileRead(h, across.data(), 8), 8) << "across a page boundary";
    EXPECT_TRUE(std::equal(across.begin(), across.end(), data.begin() + 4062));
    EXPECT_EQ(fs.FileSeek(h, -1, 0), -1);
    EXPECT_EQ(fs.FileSeek(h, 0, 1), 4070) << "a refused seek keeps the position";
    // For a handle that is not open, reading answers -1 but writing answers 0, so callers cannot
    // test both the same way.
    EXPECT_EQ(fs.FileRead(99, across.data(), 8), -1);
    EXPECT_EQ(fs.FileWrite(99, across.data(), 8), 0);
    EXPECT_EQ(fs.FileSetSize(h, -1), -1);
    fs.FileClose(h);
}

TEST_F(ContainerOperationsTest, ReadOnlyContainerChangesNothing) {
    {
        TSingleFileSystem fs(path(), fmCreate, "");
        putFile(fs, "t.dat", pattern(100, 4));
    }
    Bytes before = readBytes(path());
    {
        TSingleFileSystem fs(path(), fmOpenContainerReadOnly, "");
        EXPECT_TRUE(fs.ReadOnly());
        // Opening for writing still yields a handle in a read-only container; it is the later
        // write and resize that are refused.
        int h = fs.FileOpen("t.dat", fmExclusiveReadWrite);
        ASSERT_GE(h, 0);
        EXPECT_EQ(fs.FileWrite(h, "x", 1), 0);
        EXPECT_EQ(fs.FileSetSize(h, 0), -1);
        fs.FileClose(h);
        EXPECT_LT(fs.FileCreate("new.dat"), 0);
        EXPECT_FALSE(fs.DeleteFile("t.dat"));
        EXPECT_FALSE(fs.RenameFile("t.dat", "u.dat"));
    }
    // Compared after the container is closed, so a write made while closing would show up too.
    EXPECT_EQ(readBytes(path()), before);
}

TEST_F(ContainerOperationsTest, FullContainerRefusesGrowthAndStaysConsistent) {
    // Room for the header page and 24 more pages.
    TSingleFileSystem fs(path(), fmCreate, "", 0, NormalShape, 280 + 25 * 4096);
    int diskFull = 0;
    fs.OnDiskFull = [&] { ++diskFull; };
    putFile(fs, "fits.dat", pattern(size_t{4064} * 5, 5));
    int h = fs.FileCreate("huge.dat");
    ASSERT_GE(h, 0);
    Bytes big = pattern(size_t{4064} * 30, 6);
    // Thirty data pages cannot fit in a container limited to 25 pages in all. The write is refused
    // as a whole: it returns 0 and the size stays 0, with no partial data kept.
    EXPECT_EQ(fs.FileWrite(h, big.data(), int64_t(big.size())), 0);
    EXPECT_GE(diskFull, 1);
    EXPECT_EQ(fs.FileGetSize(h), 0);
    EXPECT_EQ(fs.FileWrite(h, big.data(), 4064), 4064) << "what fits is still written";
    fs.FileClose(h);
    auto layout = checkContainer(path(), "");
    EXPECT_TRUE(layout.Problems.empty()) << layout.Problems.front();
    EXPECT_EQ(getFile(fs, "fits.dat"), pattern(size_t{4064} * 5, 5));
}

TEST_F(ContainerOperationsTest, FilesWithTheirOwnPasswordNeedIt) {
    TSingleFileSystem fs(path(), fmCreate, "container");
    int h = fs.FileCreate("own.dat", "file pass");
    ASSERT_GE(h, 0);
    Bytes data = pattern(5000, 7);
    ASSERT_EQ(fs.FileWrite(h, data.data(), int64_t(data.size())), int64_t(data.size()));
    fs.FileClose(h);
    // A wrong file password gives a negative handle rather than an exception, unlike a wrong
    // container password.
    EXPECT_LT(fs.FileOpen("own.dat", fmSharedReadOnly, "wrong"), 0);
    h = fs.FileOpen("own.dat", fmSharedReadOnly, "file pass");
    ASSERT_GE(h, 0);
    Bytes read(data.size());
    EXPECT_EQ(fs.FileRead(h, read.data(), int64_t(read.size())), int64_t(data.size()));
    EXPECT_EQ(read, data);
    fs.FileClose(h);
}

// Sharing is by file: a second open returns the same container, but its password is still checked,
// so "PW" fails although "pw" is already open. The adapter in turn allows one open handle per
// name, ignoring case.
TEST_F(ContainerOperationsTest, PlainFileSystemAdapterOpensEachFileOnce) {
    { TSingleFileSystem fs(path(), fmCreate, "pw"); }
    auto container = openSharedContainer(path(), fmOpenContainerReadWrite, "pw");
    EXPECT_EQ(openSharedContainer(path(), fmOpenContainerReadWrite, "pw"), container)
        << "one open container per file";
    EXPECT_EQ(errorOf([&] { openSharedContainer(path(), fmOpenContainerReadWrite, "PW"); }),
              "TSingleFileSystem.Create - invalid password specified, file name = \"" + path() +
                  "\"");

    {
        TPlainFileSystem pfs(container);
        {
            auto file = pfs.OpenFile("Sites.dat", {true, false, true});
            EXPECT_EQ(file->Write("abcdef", 6), 6);
            EXPECT_EQ(file->Seek(2, 0), 2);
            char two[2];
            EXPECT_EQ(file->Read(two, 2), 2);
            EXPECT_EQ(std::string(two, 2), "cd");
            EXPECT_TRUE(file->SetSize(3));
            EXPECT_EQ(file->Size(), 3);
            EXPECT_EQ(errorOf([&] { pfs.OpenFile("SITES.DAT", {}); }),
                      "TPlainFileSystem.OpenFile - File \"SITES.DAT\" is already open.");
        }
        // The returned file is a temporary that closes at the end of the statement, so later steps
        // find it closed. The same holds for Sites.idx, which must be closed to be renamed.
        EXPECT_NO_THROW(pfs.OpenFile("sites.dat", {false, true, false})) << "closed again";
        EXPECT_EQ(errorOf([&] { pfs.OpenFile("none.dat", {}); }), "Cannot open file \"none.dat\"");
        pfs.OpenFile("Sites.idx", {true, false, true});
        EXPECT_EQ(pfs.ListFiles(".dat"), std::vector<std::string>{"Sites.dat"});
        EXPECT_TRUE(pfs.RenameFile("Sites.idx", "Old.idx"));
        EXPECT_TRUE(pfs.FileExists("old.idx"));
        EXPECT_TRUE(pfs.DeleteFile("old.idx"));
        EXPECT_FALSE(pfs.FileExists("old.idx"));
    }
    // By now pfs has left its scope, so this drops the last use. If the container stayed open, the
    // next call would get the writable one back and ReadOnly would be false.
    container.reset();
    TPlainFileSystem readOnly(openSharedContainer(path(), fmOpenContainerReadOnly, "pw"));
    EXPECT_TRUE(readOnly.Container().ReadOnly()) << "the last user closed the container";
    EXPECT_EQ(errorOf([&] {
                  readOnly.OpenFile("new.dat", {true, false, true});
              }),
              "Cannot create file \"new.dat\"");
}

// Page offsets must count from where the container begins, not from the start of the file. The
// 1234-byte stub is no multiple of the page size, so a reader that assumed alignment would miss
// the header.
TEST_F(ContainerOperationsTest, ContainerAppendedToAnotherFileIsFoundAfterItsStub) {
    {
        TSingleFileSystem fs(path(), fmCreate, "pw");
        putFile(fs, "t.dat", pattern(5000, 8));
    }
    Bytes stubbed = pattern(1234, 9);
    Bytes container = readBytes(path());
    stubbed.insert(stubbed.end(), container.begin(), container.end());
    std::string withStub = dir.file("program.exe");
    writeBytes(withStub, stubbed);
    {
        TSingleFileSystem fs(withStub, fmOpenContainerReadWrite, "pw");
        EXPECT_EQ(getFile(fs, "t.dat"), pattern(5000, 8));
        putFile(fs, "u.dat", pattern(300, 10));
    }
    Bytes after = readBytes(withStub);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 1234, stubbed.begin()))
        << "the stub is left alone";
    // Reopening shows that the file added behind the stub was stored where a fresh open finds it.
    TSingleFileSystem fs(withStub, fmOpenContainerReadOnly, "pw");
    EXPECT_EQ(getFile(fs, "u.dat"), pattern(300, 10));
}
