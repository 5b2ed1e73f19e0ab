/*
 * Checks what an open connection does when another program renames over, rewrites or removes its
 * database file. CheckFileOnDisk must name the kind of change, a commit must be refused with
 * FileChangedOnDisk, and neither the file held nor its journal may be written. SetUp prepares two
 * files with a common start and different rows; actOutside puts the second in the place of the
 * first, or removes the first, while a hard link keeps the held file readable. The last test
 * covers the opposite: a connection's own commits do not count as outside changes.
 */
#include "ApiFixture.h"
#include "engine/errors/NativeErrors.h"
#include "tests/engine/api/SitesVault.h"
#include "tests/support/FileText.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::engine::test {
namespace {

using korvane::test::readText;

void writeInPlace(const std::string& path, const std::string& bytes) {
    // Truncates and refills the existing file, so its inode and hard links stay: the name held()
    // then shows the new bytes as well.
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Another program writing the file a moment after this process last did: the file's time
// is moved on explicitly, as a clock coarser than the test's steps would not.
void markWrittenLater(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// In the SameState variant the second file has had one row added, as has the first, so the number
// of commits does not tell them apart; in plain WrittenInPlace it is one row ahead.
enum class Outside { RenamedOver, WrittenInPlace, WrittenInPlaceSameState, Removed };

struct Case {
    const char* name;
    Outside outside;
    FileOnDisk seen;
    // Multi-user: other processes may commit, so a change begun after the other program's
    // write is made on what it put there; the write is refused only when it comes in the
    // middle of a transaction. Single-user, nobody else may write: refused until reopened.
    bool multiUser;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class FileOnDiskTest : public ApiFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        database.SetPassword("master");
        database.CreateDatabase();
        auto sites = table("Sites", {{"Site", 40}});
        sites->CreateTable();
        sites->AddIndex("Site_ndx", "Site", {db::TIndexOption::ixPrimary});
        database.Close();
        // Copied once table and index are in and the database is closed, so both files share their
        // start. After this "here" goes only into path(), and "there" and "and there" only into
        // other().
        std::filesystem::copy_file(path(), other());
        add(database, "ABSData", "here");
        TABSDatabase copy;
        copy.SetDatabaseName("Other");
        copy.SetDatabaseFileName(other());
        copy.SetPassword("master");
        add(copy, "Other", "there");
        if (GetParam().outside != Outside::WrittenInPlaceSameState)
            add(copy, "Other", "and there");
        copy.Close();
    }

    std::string other() const { return dir.file("Other.abs"); }
    // A second name of the file Korvane opens, to see it after it lost its own.
    std::string held() const { return dir.file("Held.abs"); }

    // Closing after the one row leaves the file complete on disk, which matters because other() is
    // later copied or moved as plain bytes.
    void add(TABSDatabase& to, const std::string& name, const std::string& site) {
        to.Open();
        addSite(name, site);
        to.Close();
    }

    // Reads through Site_ndx, so the rows come in index order: "and there", "mine", "there".
    // Opened read-only, since looking must not alter the file.
    std::vector<std::string> rows(const std::string& file) {
        TABSDatabase reader;
        reader.SetDatabaseName("Reader");
        reader.SetDatabaseFileName(file);
        reader.SetPassword("master");
        reader.SetReadOnly(true);
        reader.Open();
        TABSTable sites;
        sites.SetDatabaseName("Reader");
        sites.SetTableName("Sites");
        sites.SetIndexName("Site_ndx");
        sites.Open();
        return sitesIn(sites);
    }

    void actOutside(Outside outside) {
        // The link has to be made before path() is renamed over or removed, or the file the
        // connection still holds would have no name left to read it by.
        ASSERT_EQ(::link(path().c_str(), held().c_str()), 0);
        switch (outside) {
        case Outside::RenamedOver:
            std::filesystem::rename(other(), path());
            break;
        case Outside::WrittenInPlace:
        case Outside::WrittenInPlaceSameState:
            writeInPlace(path(), readText(other()));
            markWrittenLater(path());
            break;
        case Outside::Removed:
            std::filesystem::remove(path());
            break;
        }
    }

    static uint32_t post(TABSTable& sites, const std::string& site) {
        return nativeErrorOf([&] {
            sites.Insert();
            sites.FieldByName("Site").SetAsString(site);
            try {
                sites.Post();
            } catch (...) {
                // Ends the insert so that a later call can begin a new one; the rethrow lets
                // nativeErrorOf see the error. A successful post yields 0.
                sites.Cancel();
                throw;
            }
        });
    }
};

TEST_P(FileOnDiskTest, ACommitIsRefusedAndNothingIsWrittenIntoTheFileHeld) {
    const Case& c = GetParam();
    database.SetMultiUser(c.multiUser);
    auto sites = table("Sites");
    sites->SetIndexName("Site_ndx");
    sites->Open();
    ASSERT_EQ(database.CheckFileOnDisk(), FileOnDisk::Unchanged);

    // Kept beside the file between commits (zeroed), if one was made.
    const std::string journal = readText(path() + "-journal");
    std::string heldBefore;
    auto outside = [&] {
        actOutside(c.outside);
        // Read after the outside action, because a write in place changes the held file as well;
        // what counts is that nothing changes from here on.
        heldBefore = readText(held());
        EXPECT_EQ(database.CheckFileOnDisk(), c.seen);
    };
    if (c.multiUser) {
        database.StartTransaction();
        // Within a transaction Post succeeds and the refusal comes at Commit; without one, Post
        // commits by itself and is refused there.
        EXPECT_EQ(post(*sites, "mine"), 0u);
        outside();
        EXPECT_EQ(nativeErrorOf([&] { database.Commit(); }), nativeError::FileChangedOnDisk);
    } else {
        outside();
        EXPECT_EQ(post(*sites, "mine"), nativeError::FileChangedOnDisk);
    }
    EXPECT_TRUE(readText(held()) == heldBefore) << "the file held was written";
    EXPECT_EQ(readText(path() + "-journal"), journal) << "the journal was written";
    // The change is gone from memory as from the file.
    const std::vector<std::string> seen = sitesIn(*sites);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "mine"), 0);

    std::vector<std::string> others{"and there", "there"};
    if (c.outside == Outside::WrittenInPlaceSameState)
        others = {"there"};
    const bool named = c.outside == Outside::WrittenInPlace;
    // In multi-user mode the rewritten file is still the one at path(), so the next change is made
    // on its content: "mine" goes in at position 1, giving "and there", "mine", "there".
    if (c.multiUser && named) {
        EXPECT_EQ(post(*sites, "mine"), 0u);
        EXPECT_EQ(database.CheckFileOnDisk(), FileOnDisk::Unchanged);
        database.Close();
        others.insert(others.begin() + 1, "mine");
        EXPECT_EQ(rows(path()), others);
        return;
    }
    EXPECT_EQ(post(*sites, "mine"), nativeError::FileChangedOnDisk);
    EXPECT_TRUE(readText(held()) == heldBefore) << "the file held was written";
    database.Close();
    // A write in place reached the held file, so it shows the other program's rows; after a rename
    // or removal it keeps its own single row, "here".
    const bool inPlace = named || c.outside == Outside::WrittenInPlaceSameState;
    EXPECT_EQ(rows(held()), inPlace ? others : std::vector<std::string>{"here"});
    if (c.outside == Outside::RenamedOver) {
        EXPECT_EQ(rows(path()), others);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outside, FileOnDiskTest,
    ::testing::Values(
        Case{"RenamedOver", Outside::RenamedOver, FileOnDisk::Replaced, false},
        Case{"WrittenInPlace", Outside::WrittenInPlace, FileOnDisk::ChangedInPlace, false},
        Case{"WrittenInPlaceSameState", Outside::WrittenInPlaceSameState,
             FileOnDisk::ChangedInPlace, false},
        Case{"Removed", Outside::Removed, FileOnDisk::Missing, false},
        Case{"RenamedOverInTransaction", Outside::RenamedOver, FileOnDisk::Replaced, true},
        Case{"WrittenInPlaceInTransaction", Outside::WrittenInPlace, FileOnDisk::ChangedInPlace,
             true}),
    [](const ::testing::TestParamInfo<Case>& testCase) {
        return std::string(testCase.param.name);
    });

using OwnCommitsTest = ApiFixture;

TEST_F(OwnCommitsTest, LeaveTheFileAsLastSeenAndAreNeverRefused) {
    database.CreateDatabase();
    auto sites = table("Sites", {{"Site", 40}});
    sites->CreateTable();
    sites->Open();
    for (const char* site : {"one", "two", "three"}) {
        sites->Insert();
        sites->FieldByName("Site").SetAsString(site);
        sites->Post();
        // Each Post outside a transaction is a commit of its own, and the state taken as last seen
        // must move on with it, or the next Post would be refused.
        EXPECT_EQ(database.CheckFileOnDisk(), FileOnDisk::Unchanged);
    }
    database.StartTransaction();
    sites->First();
    sites->Delete();
    database.Commit();
    EXPECT_EQ(database.CheckFileOnDisk(), FileOnDisk::Unchanged);
    EXPECT_EQ(sites->RecordCount(), 2);
}

} // namespace
} // namespace korvane::engine::test
