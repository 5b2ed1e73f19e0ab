#include "ApiFixture.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/Files.h"

#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace korvane::engine::test {
namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the process umask for a test and puts the old one back.
struct ScopedUmask {
    explicit ScopedUmask(mode_t mask) : saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved); }
    mode_t saved;
};

using VaultFileTest = ApiFixture;

TEST_F(VaultFileTest, TheVaultIsOwnerOnlyAndAPasswordChangeKeepsItsMode) {
    ScopedUmask umask(022);
    database.SetPassword("first");
    database.CreateDatabase();
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(database.ChangePassword("second"), "");
    EXPECT_EQ(modeOf(path()), 0600u);

    // A mode the owner chose survives the copy that replaces the file.
    ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
    EXPECT_EQ(database.ChangePassword("third"), "");
    EXPECT_EQ(modeOf(path()), 0640u);
    EXPECT_TRUE(CheckDatabaseFile(path(), "third").empty());
}

// Each file in the folder with its size.
std::map<std::string, uintmax_t> filesIn(const std::string& folder) {
    std::map<std::string, uintmax_t> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.file_size();
    return files;
}

TEST_F(VaultFileTest, NoJournalKeepsPagesOfAnEndedCommitOrOfTheOldPassword) {
    database.SetPassword("first");
    database.CreateDatabase();
    {
        auto sites = table("Sites", {{"Site", 40}});
        sites->CreateTable();
        sites->Open();
        for (const char* site : {"kept site", "deleted site"}) {
            sites->Insert();
            sites->FieldByName("Site").SetAsString(site);
            sites->Post();
        }
        sites->Last();
        sites->Delete();
    }
    // The images a commit saved (the deleted site among them) are zeroed when it ends.
    const std::string journalPath = path() + "-journal";
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);
    const std::optional<std::string> journal = readFileStart(journalPath, fileSize(journalPath));
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->find_first_not_of('\0'), std::string::npos) << "a page image is left";
    database.Close();

    EXPECT_EQ(database.ChangePassword("second"), "");
    // Neither the replaced file's journal nor the copy's own stays beside the new vault.
    const std::map<std::string, uintmax_t> afterChange{{"Data.abs", fileSize(path())}};
    EXPECT_EQ(filesIn(dir.path()), afterChange);
    EXPECT_TRUE(CheckDatabaseFile(path(), "second").empty());
}

} // namespace
} // namespace korvane::engine::test
