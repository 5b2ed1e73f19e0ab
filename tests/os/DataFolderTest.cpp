/*
 * Checks how the program's data, cache, settings and runtime folders are chosen from its program
 * folder and the user's environment. The tests point the XDG variables, HOME or TMPDIR at
 * temporary folders, ask for a folder, then compare the returned path and look on the disk for
 * what was made, moved or left alone. A writable program folder gives the portable layout; paths
 * such as /usr/bin/ stand for an installed program. The umask belongs to the whole process, so a
 * test that clears it must put it back before it ends.
 */
#include "platform/os/DataFolder.h"

#include "platform/os/Exception.h"
#include "tests/support/FileText.h"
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

// The mask 07777 keeps the set-ID and sticky bits beside the permissions, so an expected 0700 also
// fails on a folder that carries one of those. A failed stat is reported without ending the test,
// and the zeroed st then gives mode 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(DataFolder, WritableProgramFolderKeepsTheDataBesideThePrograms) {
    test::TempDir program, xdg;
    ScopedEnv data("XDG_DATA_HOME", xdg.path());
    EXPECT_EQ(dataFolder(program.path()), program.path() + "/");
    // With or without the slash at the end of the argument, the result ends in exactly one.
    EXPECT_EQ(dataFolder(program.path() + "/"), program.path() + "/");
    // Choosing the portable folder must leave no trace in the data home.
    EXPECT_FALSE(fs::exists(xdg.file("Korvane")));
}

TEST(DataFolder, InstalledProgramUsesAnOwnerOnlyFolderInTheUsersDataHome) {
    test::TempDir home;
    // The base folders are missing too: each one made is owner-only, whatever the umask.
    const std::string xdg = home.file("data/home");
    ScopedEnv data("XDG_DATA_HOME", xdg);
    // A umask of 077 would turn a folder asked for with 0777 into 0700 and hide the mistake. With
    // 0 the mode on the disk is the one the code asked for.
    const mode_t oldMask = ::umask(0);
    const std::string folder = dataFolder("/usr/bin/");
    ::umask(oldMask);
    EXPECT_EQ(folder, xdg + "/Korvane/");
    EXPECT_EQ(modeOf(xdg + "/Korvane"), 0700u);
    EXPECT_EQ(modeOf(home.file("data")), 0700u);

    // A second start finds the folder made and what is in it.
    std::ofstream(folder + "kv.ini") << "[Main]\n";
    EXPECT_EQ(dataFolder("/usr/bin"), folder);
    EXPECT_TRUE(fs::exists(folder + "kv.ini"));
    // The installed folder depends on the user's data home, not on which program folder was
    // passed.
    EXPECT_EQ(dataFolder("/opt/korvane/bin/"), folder);
}

TEST(DataFolder, WithoutAnAbsoluteXdgDataHomeTheFolderIsUnderHome) {
    test::TempDir home;
    ScopedEnv homeVar("HOME", home.path());
    // Unset, empty and relative values all count as not given, and the folder falls back to HOME.
    // The first round makes it; the later ones must accept it as it stands.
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
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    test::TempDir program, xdg;
    ScopedEnv data("XDG_DATA_HOME", xdg.path());
    // Read and search permission stay, so the folder can still be listed and entered: the missing
    // write permission alone makes the program count as installed.
    fs::permissions(program.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(dataFolder(program.path()), xdg.path() + "/Korvane/");
}

TEST(DataFolder, AFileInTheWayIsAnError) {
    test::TempDir home;
    // Here the base itself is a file, so no folder can be made below it.
    std::ofstream(home.file("data")) << "not a folder";
    ScopedEnv data("XDG_DATA_HOME", home.file("data"));
    EXPECT_THROW(dataFolder("/usr/bin/"), EOSError);

    test::TempDir xdg;
    // Here the base is fine but the name is taken. Making the folder fails because something
    // exists there, which must not pass for a folder made by an earlier start.
    std::ofstream(xdg.file("Korvane")) << "not a folder";
    ScopedEnv other("XDG_DATA_HOME", xdg.path());
    EXPECT_THROW(dataFolder("/usr/bin/"), EOSError);
}

TEST(DataFolder, CacheFolderIsOwnerOnlyInTheUsersCacheHome) {
    test::TempDir home;
    ScopedEnv homeVar("HOME", home.path());
    const mode_t oldMask = ::umask(0);
    {
        ScopedEnv cache("XDG_CACHE_HOME", home.file("cache"));
        EXPECT_EQ(cacheFolder(), home.file("cache") + "/Korvane/");
    }
    {
        // A relative value is passed over in favour of .cache under HOME, as for the data folder.
        ScopedEnv cache("XDG_CACHE_HOME", std::optional<std::string>("relative/cache"));
        EXPECT_EQ(cacheFolder(), home.path() + "/.cache/Korvane/");
    }
    ::umask(oldMask);
    EXPECT_EQ(modeOf(home.file("cache/Korvane")), 0700u);
    EXPECT_EQ(modeOf(home.file(".cache/Korvane")), 0700u);
}

using test::readText;

TEST(SettingsFolder, PortableBesideTheProgramsInstalledInTheUsersConfigHome) {
    test::TempDir program, home;
    ScopedEnv homeVar("HOME", home.path());
    ScopedEnv data("XDG_DATA_HOME", home.file("data"));
    EXPECT_EQ(settingsFolder(program.path()), program.path() + "/");
    EXPECT_FALSE(fs::exists(home.file(".config")));

    const mode_t oldMask = ::umask(0);
    // The last two values lead to the same .config/Korvane: the second round makes it and the
    // third finds it.
    for (const std::optional<std::string>& xdg :
         {std::optional<std::string>(home.file("config")), std::optional<std::string>(),
          std::optional<std::string>("relative/config")}) {
        ScopedEnv config("XDG_CONFIG_HOME", xdg);
        // front() needs a character to look at, so an empty string cannot join the values above
        // unless this condition also tests for it.
        const std::string expected =
            xdg && xdg->front() == '/' ? *xdg + "/Korvane" : home.file(".config/Korvane");
        EXPECT_EQ(settingsFolder("/usr/bin/"), expected + "/") << (xdg ? *xdg : "(unset)");
        EXPECT_EQ(modeOf(expected), 0700u);
    }
    ::umask(oldMask);
    // The settings never make the data folder.
    EXPECT_FALSE(fs::exists(home.file("data")));
}

TEST(SettingsFolder, OldSettingsInTheDataFolderAreMovedOnceAndNeverOverANewerFile) {
    test::TempDir home;
    ScopedEnv data("XDG_DATA_HOME", home.file("data"));
    ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
    const std::string old = home.file("data/Korvane/kv.ini");
    const std::string moved = home.file("config/Korvane/kv.ini");
    fs::create_directories(home.file("data/Korvane"));
    // The value 7 here and 1 further down tell the two files apart, so the contents show which one
    // ended up where.
    std::ofstream(old) << "[Main]\nNavTop=7\n";

    // Asking for the folder is what moves the file; the config folder does not exist before this
    // call.
    EXPECT_EQ(settingsFolder("/usr/bin/"), home.file("config/Korvane/"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(readText(moved), "[Main]\nNavTop=7\n");

    // An old file that turns up again (a restored copy of the data folder) stays where it
    // is: the settings in use win.
    std::ofstream(old) << "[Main]\nNavTop=1\n";
    EXPECT_EQ(settingsFolder("/usr/bin/"), home.file("config/Korvane/"));
    EXPECT_EQ(readText(moved), "[Main]\nNavTop=7\n");
    EXPECT_EQ(readText(old), "[Main]\nNavTop=1\n");
}

TEST(RuntimeFolder, PortableInTheTemporaryFolderInstalledInThePrivateRuntimeFolder) {
    test::TempDir tmp, runtime, open;
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    // Both modes are set outright, 0700 here and 0750 below, so that the two folders differ in the
    // group's access.
    fs::permissions(runtime.path(), fs::perms::owner_all);
    fs::permissions(open.path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The effective user id is part of the name, so users who share a temporary folder get
    // separate ones: id 1000 gives Korvane-1000.
    const std::string fallback = tmp.file("Korvane-" + std::to_string(::geteuid()));
    test::TempDir program;
    EXPECT_EQ(runtimeFolder(program.path()), tmp.path() + "/");

    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    };
    // The first case alone is usable as it is. The second makes the fallback folder, and the later
    // ones must accept the folder they find there.
    const Case cases[] = {
        {runtime.path(), runtime.path() + "/"},
        {std::nullopt, fallback + "/"},
        {std::string("relative/run"), fallback + "/"},
        {runtime.file("missing"), fallback + "/"},
        // Others may look into it: not a place for the socket.
        {open.path(), fallback + "/"},
    };
    const mode_t oldMask = ::umask(0);
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_RUNTIME_DIR", c.xdg);
        EXPECT_EQ(runtimeFolder("/usr/bin/"), c.expected) << (c.xdg ? *c.xdg : "(unset)");
    }
    ::umask(oldMask);
    EXPECT_EQ(modeOf(fallback), 0700u);
}

TEST(RuntimeFolder, AFallbackFolderOthersCanReachIsRefused) {
    test::TempDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
    const std::string fallback = tmp.file("Korvane-" + std::to_string(::geteuid()));
    fs::create_directory(fallback);
    // This gives mode 0707. A folder that is already there and open to others must raise an error;
    // it is neither used nor quietly tightened.
    fs::permissions(fallback, fs::perms::owner_all | fs::perms::others_all);
    EXPECT_THROW(runtimeFolder("/usr/bin/"), EOSError);

    // Nor a link to a private folder, which whoever made it can point elsewhere.
    fs::remove(fallback);
    test::TempDir target;
    // The target is private, so a check that follows the link would find mode 0700 and accept it.
    // Only a look at the link itself tells the difference.
    fs::permissions(target.path(), fs::perms::owner_all);
    fs::create_directory_symlink(target.path(), fallback);
    EXPECT_THROW(runtimeFolder("/usr/bin/"), EOSError);
}

} // namespace
} // namespace korvane
