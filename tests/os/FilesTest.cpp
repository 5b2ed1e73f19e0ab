/*
 * Checks the file helpers, the File class and the wiping of secrets against real files in
 * temporary folders. The simple helpers report failure by returning false, while File, setReadOnly
 * and renameNoReplace throw EOSError. The File tests go through positioned reads and writes, runs
 * of many buffers, the mode of new files and the locking between open files.
 */
#include "platform/os/Files.h"

#include "platform/os/Exception.h"
#include "platform/os/File.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Secret.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace korvane {
namespace {

using test::readText;
using test::writeText;

TEST(Files, ExistenceCopyMoveDelete) {
    test::TempDir dir;
    std::string a = dir.file("a.txt"), b = dir.file("b.txt"), c = dir.file("c.txt");
    EXPECT_FALSE(fileExists(a));
    EXPECT_TRUE(directoryExists(dir.path()));
    // A folder is there, but it is not a file.
    EXPECT_FALSE(fileExists(dir.path()));

    writeText(a, "first");
    writeText(b, "old contents");
    EXPECT_TRUE(copyFileReplacing(a, b));
    EXPECT_EQ(readText(b), "first");
    // The five bytes of "first" replace twelve, so the size shows that no tail of the old contents
    // remains.
    EXPECT_EQ(fileSize(b), 5u);

    EXPECT_TRUE(moveFile(b, c));
    EXPECT_FALSE(fileExists(b));
    EXPECT_EQ(readText(c), "first");

    EXPECT_TRUE(deleteFile(c));
    // Deleting a file that is gone returns false and does not throw.
    EXPECT_FALSE(deleteFile(c));
    EXPECT_FALSE(copyFileReplacing(dir.file("missing"), b));
}

// A move that must not replace: done when the name is free, refused with the reason otherwise,
// both files then as they were.
TEST(Files, MoveWithoutReplacing) {
    test::TempDir dir;
    const std::string source = dir.file("source"), free = dir.file("free"),
                      taken = dir.file("taken");
    const struct {
        const char* target;
        bool sourceThere;
        int error; // 0: moved
    } cases[] = {{"free", true, 0}, {"taken", true, EEXIST}, {"other", false, ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Each round starts from the same state, whatever the one before moved: source only where
        // the case wants it, taken with its own text, and free absent.
        std::filesystem::remove(source);
        if (c.sourceThere)
            writeText(source, "moved");
        writeText(taken, "earlier");
        std::filesystem::remove(free);
        const std::string target = dir.file(c.target);
        int error = 0;
        try {
            osFileSystem().renameNoReplace(source, target);
        } catch (const EOSError& e) {
            error = e.ErrorCode();
            // The message must name the target.
            EXPECT_NE(e.Message().find(target), std::string::npos) << e.Message();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readText(taken), "earlier");
        if (c.error == 0) {
            EXPECT_EQ(readText(target), "moved");
        }
        // The source remains only where the move was refused and there was one: gone after "free",
        // kept after "taken", never there for "other".
        EXPECT_EQ(fileExists(source), c.error != 0 && c.sourceThere);
    }
}

TEST(Files, ReadOnlyAttribute) {
    test::TempDir dir;
    std::string f = dir.file("data");
    writeText(f, "x");
    EXPECT_FALSE(isReadOnly(f));
    setReadOnly(f, true);
    EXPECT_TRUE(isReadOnly(f));
    setReadOnly(f, false);
    EXPECT_FALSE(isReadOnly(f));
    EXPECT_THROW(setReadOnly(dir.file("missing"), true), EOSError);
}

TEST(Files, Folders) {
    EXPECT_EQ(tempFolder().back(), '/');
    EXPECT_TRUE(directoryExists(tempFolder()));
    std::string program = programFolder();
    EXPECT_EQ(program.back(), '/');
    // The test program looks for itself here, so it has to be built under the name os_tests.
    EXPECT_TRUE(fileExists(program + "os_tests"));
    EXPECT_GT(freeSpace(tempFolder()), 0u);
}

TEST(File, PositionedReadWriteAndShortReadAtEnd) {
    test::TempDir dir;
    File f = File::create(dir.file("db"), FileShare::Shared);
    // Writing past the end extends the file: 6 bytes at offset 10 make 16.
    f.writeAt("abcdef", 6, 10);
    EXPECT_EQ(f.size(), 16u);
    char buf[8] = {};
    // Only the bytes 12 to 15 are left, so a read of 8 returns 4 and is no error.
    EXPECT_EQ(f.readAt(buf, 8, 12), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    // Cut to 11 bytes, the file has a single byte left from offset 10 on.
    f.resize(11);
    EXPECT_EQ(f.readAt(buf, 8, 10), 1u);
    f.sync();
}

TEST(File, ARunOfPartsLandsBackToBackFromItsOffsetAndIsReadBackSo) {
    // More parts than one system call takes, of sizes that do not line up.
    std::vector<std::vector<uint8_t>> parts;
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < 1500; ++i) {
        // Sizes run from 1 to 7 and repeat, and each part is filled with the low byte of its
        // index. The 1500 parts make 5995 bytes, so from offset 5 the file ends at 6000.
        parts.emplace_back(1 + i % 7, static_cast<uint8_t>(i));
        expected.insert(expected.end(), parts.back().begin(), parts.back().end());
    }
    test::TempDir dir;
    File f = File::create(dir.file("db"), FileShare::Shared);
    f.writeRunAt({parts.begin(), parts.end()}, 5);
    EXPECT_EQ(f.size(), 5 + expected.size());
    std::vector<uint8_t> back(expected.size());
    ASSERT_EQ(f.readAt(back.data(), back.size(), 5), back.size());
    EXPECT_EQ(back, expected);

    // Read back the same way, then once more with parts that run past the end: those stop
    // at the file's last byte.
    std::vector<std::vector<uint8_t>> read;
    // The filler 0xEE marks bytes that no read has touched.
    for (const auto& part : parts)
        read.emplace_back(part.size(), 0xEE);
    // These spans point into the buffers of read, which must not be resized while they are in use.
    std::vector<std::span<uint8_t>> into(read.begin(), read.end());
    ASSERT_EQ(f.readRunAt(into, 5), expected.size());
    EXPECT_EQ(read, parts);
    // This is offset 5990, with 10 bytes left: 4 fill first, 6 go to the start of second, and
    // second[6] keeps its filler.
    const size_t from = 5 + expected.size() - 10;
    std::vector<uint8_t> first(4, 0xEE), second(20, 0xEE);
    EXPECT_EQ(f.readRunAt({first, second}, from), 10u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.end() - 10));
    EXPECT_TRUE(std::equal(second.begin(), second.begin() + 6, expected.end() - 6));
    EXPECT_EQ(second[6], 0xEE);
}

// The mode bits of path.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(File, CreatedFilesAreOwnerOnlyWhateverTheUmaskAndAnyFileReplaced) {
    test::TempDir dir;
    const mode_t saved = ::umask(022);
    const std::string fresh = dir.file("fresh");
    const std::string replaced = dir.file("replaced");
    std::ofstream(replaced) << "old";
    ::chmod(replaced.c_str(), 0644);
    File::create(fresh, FileShare::Exclusive).close();
    File::create(replaced, FileShare::Exclusive).close();
    ::umask(saved);
    EXPECT_EQ(modeOf(fresh), 0600u);
    // The old file had 0644, so creating over it has to tighten the mode as well as empty the
    // file.
    EXPECT_EQ(modeOf(replaced), 0600u);
    EXPECT_EQ(fileSize(replaced), 0u);

    ::chmod(fresh.c_str(), 0640);
    copyFileMode(fresh, replaced);
    // The group's read bit arrives too: the mode is copied as it is, not reduced to the owner's
    // part.
    EXPECT_EQ(modeOf(replaced), 0640u);
}

TEST(Secret, WipeOverwritesTheBytesItHeldAndEmptiesTheString) {
    std::string secret(64, 'k'); // beyond the small-string buffer: a heap block
    // The pointer is kept to look at the block after the wipe. That is valid only while the string
    // still owns the same block, which is why the checks of data() and capacity() below are
    // assertions that end the test.
    const char* bytes = secret.data();
    const size_t capacity = secret.capacity();
    wipeSecret(secret);
    EXPECT_TRUE(secret.empty());
    ASSERT_EQ(secret.data(), bytes); // the same block, still owned by the string
    ASSERT_EQ(secret.capacity(), capacity);
    EXPECT_EQ(std::string(bytes, 64), std::string(64, '\0'));

    // What a string no longer shows is wiped too: a short one's characters left behind when
    // it was moved from, a longer text's tail after a shorter one was assigned.
    std::string moved = "short secret";
    const std::string taken = std::move(moved);
    std::string shortened(64, 'k');
    // The assignment writes two characters and a terminator; the rest of the old text can stay in
    // the block beyond the new size.
    shortened = "pw";
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from string is what is looked at
    for (std::string* left : {&moved, &shortened}) {
        const char* room = left->data();
        // The whole capacity is looked at, not just size(), since the leftovers lie past the end
        // of the text.
        const size_t size = left->capacity();
        wipeSecret(*left);
        EXPECT_EQ(std::string(room, size), std::string(size, '\0'));
    }
}

TEST(File, ExclusiveShareModeKeepsOthersOut) {
    test::TempDir dir;
    std::string path = dir.file("db");
    File first = File::create(path, FileShare::Exclusive);
    // Both opens come from this one process, so the lock must belong to the open file. POSIX
    // record locks, which belong to the process, would not clash here.
    EXPECT_THROW(File::open(path, FileAccess::Read, FileShare::Shared), EOSError);
    first.close();
    // Closing the first file released its lock. Shared opens then get along whatever their access,
    // but together they keep an exclusive one out.
    File shared1 = File::open(path, FileAccess::Read, FileShare::Shared);
    File shared2 = File::open(path, FileAccess::ReadWrite, FileShare::Shared);
    EXPECT_THROW(File::open(path, FileAccess::ReadWrite, FileShare::Exclusive), EOSError);
}

} // namespace
} // namespace korvane
