/*
 * Checks that a file is replaced as a whole or not at all, and that the result is private to its
 * owner. The new contents pass through a temporary file, the target's name with .part added, which
 * is then renamed over the target. The tests compare contents and modes, and look for a temporary
 * file left behind, after success and after an injected failure.
 */
#include "platform/os/FileReplace.h"

#include "platform/os/Exception.h"
#include "platform/os/Files.h"
#include "tests/support/FileText.h"
#include "tests/support/PassThroughFileSystem.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane {
namespace {

using test::readText;
using test::writeText;

unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
}

// Sets the umask for a test and restores the one before.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }

private:
    mode_t previous_;
};

// The real file system, failing its rename.
class FailingRename : public test::PassThroughFileSystem {
public:
    // Fails at the point where the new contents would take the target's name.
    void rename(const std::string&, const std::string&) override {
        throw EOSError("Cannot rename: injected", EIO);
    }
};

TEST(FileReplace, CopiesAreOwnerOnlyUnderUmask022AndKeepReadOnly) {
    UmaskScope umask(022);
    test::TempDir dir;
    const std::string source = dir.file("source"), target = dir.file("target");
    writeText(source, "new contents");
    writeText(target, "old");
    ::chmod(target.c_str(), 0644);

    replaceFileWithCopy(source, target);
    EXPECT_EQ(readText(target), "new contents");
    // The target had 0644 before: its old mode is not carried over to the copy.
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_FALSE(fileExists(target + ".part"));

    // A read-only source gives a read-only copy, replacing even a read-only target.
    ::chmod(source.c_str(), 0444);
    ::chmod(target.c_str(), 0444);
    replaceFileWithCopy(source, target);
    // Only the owner's part of the source's 0444 survives, which gives 0400.
    EXPECT_EQ(modeOf(target), 0400u);
    EXPECT_TRUE(isReadOnly(target));
}

TEST(FileReplace, ALeftOverTemporaryFileGetsThePrivateModeToo) {
    UmaskScope umask(022);
    test::TempDir dir;
    const std::string target = dir.file("export.txt");
    // Opening a file that exists keeps its mode, so asking for 0600 at creation would not be
    // enough here: the stale 0666 would reach the target with the rename.
    writeText(target + ".part", "stale");
    ::chmod((target + ".part").c_str(), 0666);
    replaceFileWith(target, "secret\r\n");
    EXPECT_EQ(readText(target), "secret\r\n");
    EXPECT_EQ(modeOf(target), 0600u);
}

TEST(FileReplace, AFailureLeavesTheTargetAndNoTemporaryFile) {
    test::TempDir dir;
    const std::string source = dir.file("source"), target = dir.file("target");
    writeText(source, "new");
    writeText(target, "old");
    FailingRename failing;
    EXPECT_THROW(replaceFileWithCopy(source, target, failing), EOSError);
    EXPECT_EQ(readText(target), "old");
    EXPECT_FALSE(fileExists(target + ".part"));

    // A missing source or folder is an error, not an empty copy.
    EXPECT_THROW(replaceFileWithCopy(dir.file("missing"), target), EOSError);
    // Missing folders on the target's path are not made.
    EXPECT_THROW(replaceFileWithCopy(source, dir.file("no/such/folder/target")), EOSError);
    EXPECT_EQ(readText(target), "old");
}

} // namespace
} // namespace korvane
