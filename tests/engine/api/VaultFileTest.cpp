#include "ApiFixture.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/errors/StorageErrors.h"
#include "platform/os/Files.h"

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

} // namespace
} // namespace korvane::engine::test
