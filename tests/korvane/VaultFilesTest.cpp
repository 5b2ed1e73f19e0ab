// What the merge and the check of the vault on disk find out about vault files, without a
// window: the other vault of a merge, and why the file under the vault's name does not open.
#include "korvane/data/DataModules.h"
#include "korvane/data/MergeSource.h"
#include "korvane/data/VaultOnDisk.h"
#include "tests/korvane/VaultContents.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korvane {
namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class VaultFilesTest : public testing::Test {
protected:
    // A vault at path under password holding sites.
    static void makeVault(const std::string& path, const std::string& password,
                          const std::vector<std::string>& sites) {
        TDataModules modules;
        test::makeVault(modules, path, password, sites);
    }
    static std::vector<std::string> sitesOf(const TVaultSites& vault) {
        std::vector<std::string> sites;
        for (const TMergeSite& site : vault.Sites)
            sites.push_back(site.Site);
        std::sort(sites.begin(), sites.end());
        return sites;
    }

    test::TempDir folder;
    const std::string vault = folder.file("Data.abs");
    const std::string other = folder.file("Other.abs");
};

// The other vault opens under the password given, else under what the user types while it
// is wrong; the user may give up. The file itself is never written.
TEST_F(VaultFilesTest, TheOtherVaultOpensUnderThePasswordTheUserTypesForIt) {
    makeVault(other, "theirs", {"Forum", "Bank"});
    const std::string before = bytesOf(other);
    std::vector<std::string> typed = {"still wrong", "theirs"};
    int asked = 0;
    const auto ask = [&]() -> std::optional<SecretString> {
        if (static_cast<size_t>(asked) == typed.size())
            return std::nullopt;
        return SecretString(typed[asked++]);
    };
    const std::optional<TVaultSites> read = readOtherVault(other, SecretString("mine"), ask);
    ASSERT_TRUE(read);
    EXPECT_EQ(sitesOf(*read), (std::vector<std::string>{"Bank", "Forum"}));
    EXPECT_EQ(asked, 2);

    EXPECT_TRUE(readOtherVault(other, SecretString("theirs"), ask));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(readOtherVault(other, SecretString("mine"), ask));
    EXPECT_EQ(bytesOf(other), before);

    // A file that is no vault is no question of the password.
    std::ofstream(folder.file("junk.abs"), std::ios::binary) << std::string(4096, 'x');
    EXPECT_THROW(readOtherVault(folder.file("junk.abs"), SecretString("theirs"), ask),
                 std::exception);
    EXPECT_EQ(asked, 2);
}

TEST_F(VaultFilesTest, TheVaultIsNeverMergedWithItselfNorAnAutomaticCopyLostWhileItIsRead) {
    makeVault(vault, "pw", {"Bank"});
    std::filesystem::copy_file(vault, other);
    std::filesystem::create_hard_link(vault, folder.file("link.abs"));
    EXPECT_TRUE(sameFile(vault, vault));
    EXPECT_TRUE(sameFile(folder.file("link.abs"), vault));
    EXPECT_FALSE(sameFile(other, vault));
    EXPECT_FALSE(sameFile(folder.file("missing.abs"), vault));

    const std::string backups = folder.file("Backups") + "/";
    EXPECT_EQ(backupKeptForMerge(backups + "2027-01-03 daily/Data.abs", backups),
              backups + "2027-01-03 daily");
    EXPECT_EQ(backupKeptForMerge(other, backups), "");
}

// Why the file under the vault's name does not open now, or nothing when it does.
TEST_F(VaultFilesTest, AVaultFileThatDoesNotOpenSaysWhy) {
    const std::string damaged =
        "Your vault file was changed by another program, and the new file is damaged or only "
        "partly written (a sync may still be copying it): ";
    makeVault(vault, "pw", {"Bank", "Mail"});
    const std::string whole = bytesOf(vault);
    EXPECT_EQ(problemOfVault(vault, "pw"), "");

    EXPECT_EQ(problemOfVault(vault, "another"),
              "Your vault file was replaced by another program with a vault under another "
              "master password.");

    std::ofstream(vault, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    const std::string half = problemOfVault(vault, "pw");
    EXPECT_EQ(half.rfind(damaged, 0), 0u) << half;
    EXPECT_GT(half.size(), damaged.size());

    std::filesystem::remove(vault);
    EXPECT_EQ(problemOfVault(vault, "pw"),
              "Your vault file " + vault +
                  " is no longer there: another program removed or renamed it.");
}

} // namespace
} // namespace korvane
