// One process changes the vault's password over and over while another commits rows to it:
// every commit the second is told went through is in the file at the end, and every other
// one was refused with an error.
#include "ApiFixture.h"
#include "engine/api/ABSQuery.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/Collation.h"
#include "tests/support/PassThroughFileSystem.h"

#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::engine::test {
namespace {

constexpr const char* kPasswords[] = {"first secret", "second secret"};
constexpr int kChanges = 20;

std::string rowName(int row) {
    return "row " + std::to_string(1000 + row);
}

void say(int fd, char c) {
    if (::write(fd, &c, 1) != 1)
        _exit(5);
}

char hear(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : '\0';
}

// The machine's file system, except that the rename putting the copy in place first tells
// the committer ('N') and waits for it to have tried its commit ('A'): the moment where a
// change that let go of the file too early lost the commits made in between.
class RenameTellingFileSystem : public korvane::test::PassThroughFileSystem {
public:
    RenameTellingFileSystem(std::string database, int out, int in)
        : database_(std::move(database)), out_(out), in_(in) {}
    void rename(const std::string& from, const std::string& to) override {
        if (to == database_) {
            say(out_, 'N');
            if (hear(in_) != 'A')
                _exit(6);
        }
        osFileSystem().rename(from, to);
    }

private:
    std::string database_;
    int out_, in_;
};

class PasswordChangeRaceTest : public ApiFixture {
protected:
    // Memory-backed where the system has it: the test is about the hold on the file, and a
    // disk's syncs would make it slow.
    korvane::test::TempDir memory{std::filesystem::is_directory("/dev/shm")
                                      ? std::filesystem::path("/dev/shm")
                                      : std::filesystem::temp_directory_path()};

    void SetUp() override {
        setCollationLocale("en_US");
        database.SetDatabaseFileName(memory.file("Data.abs"));
        database.SetPassword(kPasswords[0]);
        database.CreateDatabase();
        auto sites = table("Sites", {{"Site", 20}});
        sites->CreateTable();
        sites->AddIndex("Site_ndx", "Site", {db::TIndexOption::ixPrimary});
        database.Close();
    }

    // Opens the database under whichever password the file has now.
    void openUnderEither() {
        for (const char* password : kPasswords) {
            database.SetPassword(password);
            try {
                database.Open();
                return;
            } catch (const EABSException& e) {
                if (e.NativeError() != nativeError::IncorrectPassword)
                    throw;
            }
        }
        raise(nativeError::IncorrectPassword, "the file opens under neither password");
    }

    // The changer: kChanges password changes, back and forth, each followed by 'C' when it
    // went through and 'F' when it was refused (the committer held the file); in lower case
    // when it waits for the committer's commit before the next change.
    [[noreturn]] void changePasswords(int out, int in) {
        RenameTellingFileSystem fs(database.DatabaseFileName(), out, in);
        int from = 0;
        for (int i = 0; i < kChanges; ++i) {
            TABSDatabase changer(fs);
            changer.SetDatabaseName("Changer");
            changer.SetDatabaseFileName(database.DatabaseFileName());
            changer.SetSilentMode(true);
            changer.SetPassword(kPasswords[from]);
            bool changed = false;
            try {
                changed = changer.ChangePassword(kPasswords[1 - from]).empty();
            } catch (const std::exception&) {
            }
            from = changed ? 1 - from : from;
            // Every other time the next change waits for the committer, so that some are
            // sure to reach the rename.
            const bool calm = i % 2 == 1;
            say(out, changed ? (calm ? 'c' : 'C') : (calm ? 'f' : 'F'));
            if (calm && hear(in) != 'A')
                _exit(6);
        }
        _exit(0);
    }

    // One commit of its own row; whether it was told it went through.
    bool commit(const std::string& row) {
        try {
            openUnderEither();
            TABSQuery insert;
            insert.SetDatabaseName("ABSData");
            insert.SetSQLText("insert into Sites (Site) values ('" + row + "')");
            insert.ExecSQL();
            database.Close();
            return true;
        } catch (const std::exception&) {
            database.Close();
            return false;
        }
    }
};

TEST_F(PasswordChangeRaceTest, EveryCommitIsInTheFileOrWasRefused) {
    int down[2], up[2];
    ASSERT_EQ(::pipe(down), 0);
    ASSERT_EQ(::pipe(up), 0);
    const pid_t changer = ::fork();
    if (changer == 0) {
        ::close(down[1]);
        ::close(up[0]);
        changePasswords(up[1], down[0]);
    }
    ::close(down[0]);
    ::close(up[1]);

    // A commit when the copy is about to replace the file, and one racing the next change.
    std::set<std::string> committed;
    int row = 0, changes = 0, refused = 0;
    for (char c; (c = hear(up[0])) != '\0';) {
        const std::string name = rowName(row++);
        if (commit(name))
            committed.insert(name);
        else
            ++refused;
        if (c == 'N' || c == 'c' || c == 'f')
            say(down[1], 'A');
        changes += c == 'C' || c == 'c';
    }
    int status = 0;
    ASSERT_EQ(::waitpid(changer, &status, 0), changer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(changes, 0) << "no password change went through";
    EXPECT_GT(refused, 0) << "no commit met a change";

    openUnderEither();
    EXPECT_EQ(CheckDatabase(database), std::vector<std::string>());
    TABSQuery all;
    all.SetDatabaseName("ABSData");
    all.SetSQLText("select Site from Sites");
    all.Open();
    std::set<std::string> inFile;
    for (; !all.Eof(); all.Next())
        inFile.insert(all.FieldByName("Site").AsString());
    all.Close();
    EXPECT_EQ(inFile, committed);
}

} // namespace
} // namespace korvane::engine::test
