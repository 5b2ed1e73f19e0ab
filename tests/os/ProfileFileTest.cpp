/*
 * Checks reading and writing of an INI file through ProfileFile, mostly on a sample file that the
 * fixture writes anew for each test. Reads are checked through the typed getters, while writes are
 * also compared with the raw bytes, so that a change to an untouched line or line ending is
 * noticed. The later tests cover what surrounds a write: refusal on a read-only file, replacement
 * as a whole, permissions, and no stray files after success or failure.
 */
#include "platform/os/ProfileFile.h"

#include "platform/os/Exception.h"
#include "platform/os/Files.h"
#include "platform/os/Version.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace korvane {
namespace {

// The irregular lines are deliberate: spaces around a value, text that is no number, digits
// followed by letters, a comment containing an equals sign, a quoted value, and Left in two
// sections. Changing one means changing the expected texts below.
const char* const kSample = "[Main]\r\n"
                            "Left = 100 \r\n"
                            "NavFind=1\r\n"
                            "Broken=abc\r\n"
                            "Digits=42px\r\n"
                            "; a comment=5\r\n"
                            "BackupDir=\"/home/me/backup/\"\r\n"
                            "\r\n"
                            "[Other]\r\n"
                            "Left=7\r\n";

class ProfileFileTest : public testing::Test {
protected:
    void SetUp() override { std::ofstream(dir.file("kv.ini"), std::ios::binary) << kSample; }
    std::string contents() {
        std::ifstream in(dir.file("kv.ini"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // dir must stay declared before ini, whose initializer calls dir.file. The sample is written
    // only in SetUp, after ini has been constructed, so constructing a ProfileFile must not depend
    // on the file being there.
    test::TempDir dir;
    ProfileFile ini{dir.file("kv.ini")};
};

struct IntegerCase {
    const char* section;
    const char* key;
    int expected;
};

TEST_F(ProfileFileTest, ReadsIntegersWithDefaults) {
    const IntegerCase cases[] = {
        {"Main", "Left", 100},   // value trimmed
        {"main", "LEFT", 100},   // section and key without case
        {"Other", "Left", 7},    // same key in another section
        {"Main", "Broken", -1},  // not a number: the default
        {"Main", "Digits", 42},  // leading digits
        {"Main", "Missing", -1}, // missing key
        {"Absent", "Left", -1},  // missing section
        {"Main", "; a comment", -1},
    };
    // The default of -1 occurs nowhere in the sample, so getting it back proves that the default
    // was used. The section and key are streamed to show which row failed.
    for (const IntegerCase& c : cases)
        EXPECT_EQ(ini.readInteger(c.section, c.key, -1), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileFileTest, ReadsBooleansAndStrings) {
    EXPECT_TRUE(ini.readBool("Main", "NavFind", false));
    // Asking with both defaults shows that a missing key returns the caller's value and not a
    // fixed one.
    EXPECT_TRUE(ini.readBool("Main", "Missing", true));
    EXPECT_FALSE(ini.readBool("Main", "Missing", false));
    // "abc" is no number, so it falls back to the default just as a missing key does.
    EXPECT_TRUE(ini.readBool("Main", "Broken", true));
    // The quotes around the value in the file are not part of the result.
    EXPECT_EQ(ini.readString("Main", "BackupDir", ""), "/home/me/backup/");
    EXPECT_EQ(ini.readString("Main", "Nothing", "dflt"), "dflt");
}

TEST_F(ProfileFileTest, WritingAKeyKeepsEveryOtherLine) {
    // Section and key are matched without case. The line is rewritten in place with the caller's
    // spelling of the key, giving "navfind=0", while the header stays "[Main]".
    ini.writeBool("MAIN", "navfind", false);
    // A new key goes after the last filled line of its section, ahead of the blank line that
    // separates it from [Other].
    ini.writeInteger("Main", "Top", 5);
    // A new section is added at the end of the file, with a blank line before it.
    ini.writeString("New", "Key", "v");
    EXPECT_EQ(contents(), "[Main]\r\n"
                          "Left = 100 \r\n"
                          "navfind=0\r\n"
                          "Broken=abc\r\n"
                          "Digits=42px\r\n"
                          "; a comment=5\r\n"
                          "BackupDir=\"/home/me/backup/\"\r\n"
                          "Top=5\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "Left=7\r\n"
                          "\r\n"
                          "[New]\r\n"
                          "Key=v\r\n");
    EXPECT_EQ(ini.readInteger("Main", "Top", 0), 5);
}

TEST(ProfileFile, MissingFileGivesDefaultsAndIsCreatedOnWrite) {
    test::TempDir dir;
    ProfileFile ini(dir.file("kv.ini"));
    EXPECT_EQ(ini.readInteger("Main", "Left", 12), 12);
    EXPECT_EQ(ini.readString("Main", "Left", "d"), "d");
    ini.writeInteger("Main", "Left", 3);
    // The same object sees the value it has just written, though the file did not exist when it
    // was constructed.
    EXPECT_EQ(ini.readInteger("Main", "Left", 12), 3);
}

TEST_F(ProfileFileTest, ReadOnlyFileRefusesWritesAndKeepsContents) {
    setReadOnly(dir.file("kv.ini"), true);
    // Giving a new file the old name needs permission on the folder, not on the file, so the
    // file's read-only state has to be checked for this to throw.
    EXPECT_THROW(ini.writeInteger("Main", "Left", 1), EOSError);
    EXPECT_EQ(contents(), kSample);
    EXPECT_EQ(ini.readInteger("Main", "Left", 0), 100);
}

TEST_F(ProfileFileTest, WritesReplaceTheFileWholeAndKeepItsPermissions) {
    ::chmod(dir.file("kv.ini").c_str(), 0640);
    // A reader holding the old file sees it whole: the new text went to another file that
    // took its name, rather than into the old file cut short.
    std::ifstream heldOpen(dir.file("kv.ini"), std::ios::binary);
    // One call adds a key (Top) and changes two existing ones, the last under another case.
    ini.writeStrings("Main", {{"Top", "5"}, {"Left", "6"}, {"navfind", "0"}});
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(heldOpen), {}), kSample);
    EXPECT_EQ(ini.readInteger("Main", "Top", 0), 5);
    EXPECT_EQ(ini.readInteger("Main", "Left", 0), 6);
    EXPECT_FALSE(ini.readBool("Main", "NavFind", true));
    // The old line must be gone: had a second Left line been added, the read above could still
    // have given 6.
    EXPECT_EQ(contents().find("Left = 100"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("kv.ini").c_str(), &st), 0);
    // The mode is that of the replaced file, not the 0600 that a new file gets.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing else stays in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ProfileFile, NewFileIsPrivateAndAFailedWriteLeavesNothing) {
    test::TempDir dir;
    ProfileFile ini(dir.file("kv.ini"));
    ini.writeInteger("Main", "Left", 3);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("kv.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A name that a folder holds cannot be written; the folder stays as it was.
    ProfileFile blocked(dir.file("sub"));
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_THROW(blocked.writeInteger("Main", "Left", 1), EOSError);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
    // The two entries are kv.ini and sub; a temporary file left by the failed write would make
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(Version, IsFourNumbers) {
    EXPECT_EQ(fileVersionText(), "1.0.0.0");
}

} // namespace
} // namespace korvane
