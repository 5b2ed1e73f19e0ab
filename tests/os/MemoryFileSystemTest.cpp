// The crash tests' file system in memory keeps what a power cut would keep and no more: a
// stand-in that kept too much would let those tests pass on code that loses data.
#include "tests/support/MemoryFileSystem.h"

#include "platform/os/Exception.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MemoryFileSystem, ACrashLosesNamesCreatedSinceTheFolderWasSynced) {
    MemoryFileSystem fs;
    fs.create("/d/kept", FileShare::Exclusive)->sync();
    fs.syncFolder("/d");
    auto lost = fs.create("/d/lost", FileShare::Exclusive);
    lost->writeAt("x", 1, 0);
    lost->sync();
    fs.rename("/d/kept", "/d/renamed");
    fs.injectFault(MemoryFileSystem::Fault::Crash, 1);
    EXPECT_THROW(lost->writeAt("y", 1, 1), SimulatedCrash);
    fs.reboot([](const std::string&) { return true; });
    EXPECT_TRUE(fs.exists("/d/renamed"));
    EXPECT_FALSE(fs.exists("/d/kept"));
    EXPECT_FALSE(fs.exists("/d/lost"));
}

// A folder made since its parent was synced goes with what it holds, even synced files; a
// folder renamed keeps its new name and its files; after the crash nothing changes.
TEST(MemoryFileSystem, FoldersKeepWhatTheirParentsSyncKept) {
    MemoryFileSystem fs;
    fs.putDurable("top/vault", std::string("v"));
    fs.makeFolder("top/kept");
    fs.makeFolder("top/old");
    fs.syncFolder("top");
    fs.makeFolder("top/fresh");
    for (const char* folder : {"top/kept", "top/old", "top/fresh"}) {
        fs.create(std::string(folder) + "/file", FileShare::Unlocked)->sync();
        fs.syncFolder(folder);
    }
    fs.rename("top/old", "top/new");
    EXPECT_EQ(sorted(fs.listFolder("top")),
              (std::vector<std::string>{"fresh", "kept", "new", "vault"}));
    EXPECT_THROW(fs.removeFolder("top/new"), EOSError) << "not empty";

    fs.injectFault(MemoryFileSystem::Fault::Crash, 1);
    EXPECT_THROW(fs.makeFolder("top/after"), SimulatedCrash);
    fs.remove("top/vault");
    fs.reboot();
    EXPECT_EQ(sorted(fs.listFolder("top")), (std::vector<std::string>{"kept", "new", "vault"}));
    EXPECT_TRUE(fs.exists("top/new/file"));
    EXPECT_TRUE(fs.exists("top/kept/file"));
    EXPECT_FALSE(fs.exists("top/fresh/file"));
    EXPECT_EQ(fs.listFolder("top/fresh"), std::vector<std::string>{});
    EXPECT_EQ(fs.text("top/vault"), "v");
    EXPECT_EQ(fs.durableFiles().size(), 3u);
}

// As the machine's: a move that must not replace refuses a name in use and changes nothing;
// a folder is one made here or one that files lie in, never a file.
TEST(MemoryFileSystem, AMoveWithoutReplacingRefusesATakenNameAndFoldersAreNoFiles) {
    MemoryFileSystem fs;
    fs.putDurable("/d/source", std::string("moved"));
    fs.putDurable("/d/taken", std::string("earlier"));
    int error = 0;
    try {
        fs.renameNoReplace("/d/source", "/d/taken");
    } catch (const EOSError& e) {
        error = e.ErrorCode();
    }
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(fs.text("/d/taken"), "earlier");
    EXPECT_EQ(fs.text("/d/source"), "moved");
    fs.renameNoReplace("/d/source", "/d/free");
    EXPECT_EQ(fs.text("/d/free"), "moved");
    EXPECT_FALSE(fs.exists("/d/source"));

    fs.makeFolder("/made");
    EXPECT_TRUE(fs.isFolder("/made"));
    EXPECT_TRUE(fs.isFolder("/d"));
    EXPECT_FALSE(fs.isFolder("/d/free"));
    EXPECT_FALSE(fs.isFolder("/none"));
    fs.removeFolder("/made");
    EXPECT_FALSE(fs.isFolder("/made"));
}

} // namespace
} // namespace korvane::test
