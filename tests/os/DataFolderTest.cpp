/*
 * Tests where the program keeps its data and its cache. A writable program folder is used itself;
 * otherwise the folder is Korvane under the XDG base folder, or under HOME when that variable is
 * of no use. Each test points the environment at temporary folders, so the user's real ones are
 * not touched, and then looks at the returned path and at what was made on disk.
 */
#include "platform/os/DataFolder.h"

#include "platform/os/Exception.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

using test::ScopedEnv;

// The mask drops the file type but keeps the setuid, setgid and sticky bits, so comparing with
// 0700 also shows that none of those is set.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(DataFolder, WritableProgramFolderKeepsTheDataBesideThePrograms) {
    test::TempDir program, xdg;
    ScopedEnv data("XDG_DATA_HOME", xdg.path());
    EXPECT_EQ(dataFolder(program.path()), program.path() + "/");
    // With or without a final slash the answer is the same and ends in exactly one.
    EXPECT_EQ(dataFolder(program.path() + "/"), program.path() + "/");
    EXPECT_FALSE(fs::exists(xdg.file("Korvane")));
}

TEST(DataFolder, InstalledProgramUsesAnOwnerOnlyFolderInTheUsersDataHome) {
    test::TempDir home;
    // The base folders are missing too: each one made is owner-only, whatever the umask.
    const std::string xdg = home.file("data/home");
    ScopedEnv data("XDG_DATA_HOME", xdg);
    // A mask of 0 removes no permission bits, so 0700 can only come from the mode the code asks
    // for. The mask belongs to the whole process and is put back before the checks.
    const mode_t oldMask = ::umask(0);
    const std::string folder = dataFolder("/usr/bin/");
    ::umask(oldMask);
    EXPECT_EQ(folder, xdg + "/Korvane/");
    EXPECT_EQ(modeOf(xdg + "/Korvane"), 0700u);
    EXPECT_EQ(modeOf(home.file("data")), 0700u);

    // A second start finds the folder made and what is in it.
    std::ofstream(folder + "kv.ini") << "[Main]\n";
    // The folder depends on the user, not on where the program is installed: /usr/bin without its
    // slash and another program folder both lead to it.
    EXPECT_EQ(dataFolder("/usr/bin"), folder);
    EXPECT_TRUE(fs::exists(folder + "kv.ini"));
    EXPECT_EQ(dataFolder("/opt/korvane/bin/"), folder);
}

TEST(DataFolder, WithoutAnAbsoluteXdgDataHomeTheFolderIsUnderHome) {
    test::TempDir home;
    ScopedEnv homeVar("HOME", home.path());
    // Unset, empty and relative values are treated alike: the XDG rules accept absolute paths
    // only.
    for (const std::optional<std::string>& xdg :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/data")}) {
        ScopedEnv data("XDG_DATA_HOME", xdg);
        EXPECT_EQ(dataFolder("/usr/bin/"), home.path() + "/.local/share/Korvane/")
            << (xdg ? *xdg : "(unset)");
    }
    EXPECT_EQ(modeOf(home.file(".local/share/Korvane")), 0700u);
}

TEST(DataFolder, UnwritableProgramFolderIsNotPortable) {
    // Root is not bound by permission bits, so the folder below would still count as writable.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    test::TempDir program, xdg;
    ScopedEnv data("XDG_DATA_HOME", xdg.path());
    fs::permissions(program.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(dataFolder(program.path()), xdg.path() + "/Korvane/");
}

// Tries the obstacle in both places: first the base folder itself is a file, then the base is fine
// but the name Korvane in it is taken.
TEST(DataFolder, AFileInTheWayIsAnError) {
    test::TempDir home;
    std::ofstream(home.file("data")) << "not a folder";
    ScopedEnv data("XDG_DATA_HOME", home.file("data"));
    EXPECT_THROW(dataFolder("/usr/bin/"), EOSError);

    test::TempDir xdg;
    std::ofstream(xdg.file("Korvane")) << "not a folder";
    ScopedEnv other("XDG_DATA_HOME", xdg.path());
    EXPECT_THROW(dataFolder("/usr/bin/"), EOSError);
}

TEST(DataFolder, CacheFolderIsOwnerOnlyInTheUsersCacheHome) {
    test::TempDir home;
    ScopedEnv homeVar("HOME", home.path());
    const mode_t oldMask = ::umask(0);
    {
        // Each block ends its variable before the next sets its own; the relative value in the
        // second must fall back to .cache under HOME.
        ScopedEnv cache("XDG_CACHE_HOME", home.file("cache"));
        EXPECT_EQ(cacheFolder(), home.file("cache") + "/Korvane/");
    }
    {
        ScopedEnv cache("XDG_CACHE_HOME", std::optional<std::string>("relative/cache"));
        EXPECT_EQ(cacheFolder(), home.path() + "/.cache/Korvane/");
    }
    ::umask(oldMask);
    EXPECT_EQ(modeOf(home.file("cache/Korvane")), 0700u);
    EXPECT_EQ(modeOf(home.file(".cache/Korvane")), 0700u);
}

} // namespace
} // namespace korvane
