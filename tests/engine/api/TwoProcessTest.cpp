#include "ApiFixture.h"
#include "engine/api/ABSQuery.h"
#include "engine/api/DatabaseCheck.h"
#include "platform/os/Collation.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::engine::test {
namespace {

constexpr int kRowsEach = 200;
constexpr int kReadEvery = 20;

std::string keyOf(char writer, int row) {
    char key[16];
    std::snprintf(key, sizeof key, "%c-%04d", writer, row);
    return key;
}

// Whether the keys hold writer's first `rows` rows and no other row of it.
bool holdsExactly(const std::set<std::string>& keys, char writer, int rows) {
    int count = 0;
    for (const std::string& key : keys) {
        if (key[0] != writer)
            continue;
        if (key != keyOf(writer, count))
            return false;
        ++count;
    }
    return count == rows;
}

// How many rows of the writer the keys hold, -1 unless they are its first ones: its
// commits land in order, so a view never sees one without all before it.
int prefixOf(const std::set<std::string>& keys, char writer) {
    int count = 0;
    for (const std::string& key : keys)
        count += key[0] == writer;
    return holdsExactly(keys, writer, count) ? count : -1;
}

// A child process: 'R' when connected, then waits for 'G'; inserts its rows, says 'D' and
// waits for 'C'; checks the final view and says 'K'. A failure is '!' and its text.
struct Child {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string failure;
};

void say(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

bool hear(int fd, char expected) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 && c == expected;
}

// Memory-backed where the system has it: the test is about locks, and a disk's syncs, four
// a commit, would make it slow.
std::filesystem::path memoryFolder() {
    return std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                     : std::filesystem::temp_directory_path();
}

class TwoProcessTest : public ApiFixture {
protected:
    korvane::test::TempDir memory{memoryFolder()};

    void SetUp() override {
        setCollationLocale("en_US");
        database.SetDatabaseFileName(memory.file("Data.abs"));
        database.CreateDatabase();
        auto sites = table("Sites", {{"Site", 20}});
        sites->CreateTable();
        sites->AddIndex("Site_ndx", "Site", {db::TIndexOption::ixPrimary});
        database.Close();
        signal(SIGPIPE, SIG_IGN);
    }

    // A walk through the table in index order, one fetch at a time, sees every row
    // committed before it starts, and the rows the other writer commits meanwhile too when
    // it reaches them: they come after that writer's others in key order.
    static std::vector<std::string> walk(TABSTable& sites) {
        std::vector<std::string> rows;
        for (sites.First(); !sites.Eof(); sites.Next())
            rows.push_back(sites.FieldByName("Site").AsString());
        return rows;
    }

    // A query reads under one lock: what one commit left.
    static std::vector<std::string> queryRows() {
        TABSQuery query;
        query.SetDatabaseName("ABSData");
        query.SetSQLText("select Site from Sites order by Site");
        query.Open();
        std::vector<std::string> rows;
        for (; !query.Eof(); query.Next())
            rows.push_back(query.FieldByName("Site").AsString());
        return rows;
    }

    // What is wrong with the view after `mine` own rows, the other writer having been seen
    // with `others` rows before; empty when nothing.
    static std::string check(TABSTable& sites, char me, int mine, char other, int& others) {
        for (const auto& [how, rows] : {std::pair{"walk", walk(sites)}, {"query", queryRows()}}) {
            std::set<std::string> keys(rows.begin(), rows.end());
            int theirs = keys.size() == rows.size() ? prefixOf(keys, other) : -1;
            if (!holdsExactly(keys, me, mine) || theirs < others)
                return std::string(how) + " after " + std::to_string(mine) + " own rows gives " +
                       std::to_string(rows.size()) + " rows, " + std::to_string(theirs) +
                       " of the other writer's after " + std::to_string(others);
            others = theirs;
        }
        return {};
    }

    void writer(char me, char other, int in, int out) {
        std::string failure;
        try {
            database.SetMultiUser(true);
            auto sites = table("Sites");
            sites->SetIndexName("Site_ndx");
            sites->Open();
            say(out, "R");
            if (!hear(in, 'G'))
                _exit(1);
            int others = 0;
            for (int row = 0; row < kRowsEach && failure.empty(); ++row) {
                sites->Insert();
                sites->FieldByName("Site").SetAsString(keyOf(me, row));
                sites->Post();
                if ((row + 1) % kReadEvery == 0)
                    failure = check(*sites, me, row + 1, other, others);
            }
            if (failure.empty()) {
                say(out, "D");
                if (!hear(in, 'C'))
                    _exit(1);
                failure = check(*sites, me, kRowsEach, other, others);
                if (failure.empty() && others != kRowsEach)
                    failure = "the other writer's rows are missing";
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        say(out, failure.empty() ? "K" : "!" + failure);
        _exit(0);
    }

    Child start(char me, char other) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0)
            throw std::runtime_error("pipe");
        Child child;
        child.pid = fork();
        if (child.pid == 0) {
            close(down[1]);
            close(up[0]);
            writer(me, other, down[0], up[1]);
        }
        close(down[0]);
        close(up[1]);
        child.toChild = down[1];
        child.fromChild = up[0];
        return child;
    }

    // Waits for the step's answer of each child still going; a child that fails leaves
    // its reason and is asked nothing more.
    static void step(std::vector<Child>& children, char answer) {
        for (Child& child : children) {
            if (!child.failure.empty())
                continue;
            char c = 0;
            if (::read(child.fromChild, &c, 1) == 1 && c == answer)
                continue;
            child.failure = c == '!' ? "" : "ended without a word";
            for (char more; c == '!' && ::read(child.fromChild, &more, 1) == 1;)
                child.failure += more;
        }
    }
};

TEST_F(TwoProcessTest, WritersInsertingTogetherSeeEveryCommittedRowAndNoHalfCommit) {
    std::vector<Child> children{start('A', 'B'), start('B', 'A')};
    // Both connected before either starts, so that their inserts overlap.
    step(children, 'R');
    for (Child& child : children)
        if (child.failure.empty())
            say(child.toChild, "G");
    step(children, 'D');
    for (Child& child : children)
        if (child.failure.empty())
            say(child.toChild, "C");
    step(children, 'K');
    for (Child& child : children) {
        close(child.toChild);
        close(child.fromChild);
        int status = 0;
        waitpid(child.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(child.failure, "");
    }

    auto sites = table("Sites");
    sites->SetIndexName("Site_ndx");
    sites->Open();
    std::vector<std::string> rows = walk(*sites);
    std::set<std::string> keys(rows.begin(), rows.end());
    EXPECT_EQ(keys.size(), rows.size());
    EXPECT_TRUE(holdsExactly(keys, 'A', kRowsEach));
    EXPECT_TRUE(holdsExactly(keys, 'B', kRowsEach));
    EXPECT_EQ(queryRows(), rows);
    EXPECT_EQ(sites->RecordCount(), 2 * kRowsEach);
    sites->SetIndexName("");
    EXPECT_EQ(walk(*sites).size(), rows.size());
    sites->Close();
    auto problems = CheckDatabase(database);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

} // namespace
} // namespace korvane::engine::test
