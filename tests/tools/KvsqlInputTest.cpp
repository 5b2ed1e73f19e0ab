/*
 * Tests how kvsql takes SQL from its standard input, first at the level of StatementSplitter and
 * then with the real program. The splitter tests add text in pieces and draw complete statements
 * with next() until none is left, after which rest() hands over the unfinished tail. The program
 * tests spawn kvsql with pipes on its input and output and its errors in a file. Once that process
 * has ended, a second kvsql run reads the table back, so the checks see what reached the database
 * file.
 */
#include "tests/support/TempDir.h"
#include "tools/kvsql/StatementSplitter.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvane::kvsql {
namespace {

TEST(StatementSplitter, CutsAtSemicolonsOutsideQuotesBracketsAndComments) {
    struct Case {
        const char* input;
        std::vector<std::string> statements;
        const char* rest;
    };
    // A semicolon inside quotes, brackets, backquotes or a comment does not cut. Doubled quotes,
    // and a backquote after a backslash, do not close the name or string they stand in, and an
    // unclosed quote or comment leaves the whole text in the rest.
    const Case cases[] = {
        {"SELECT 1; SELECT 2;\n", {"SELECT 1;", "SELECT 2;"}, ""},
        {"INSERT INTO T VALUES ('a;b', \"c;\"\"d\", 'it''s;');\n",
         {"INSERT INTO T VALUES ('a;b', \"c;\"\"d\", 'it''s;');"},
         ""},
        {"SELECT [a;b], `x\\`;y` FROM T;\n", {"SELECT [a;b], `x\\`;y` FROM T;"}, ""},
        {"-- one; two\nSELECT 1 /* three;\nfour; */;\n",
         {"-- one; two\nSELECT 1 /* three;\nfour; */;"},
         ""},
        {"SELECT 'open;\n", {}, "SELECT 'open;\n"},
        {"SELECT 1 /* open;\n", {}, "SELECT 1 /* open;\n"},
        {"SELECT 1; SELECT 2\n", {"SELECT 1;"}, "SELECT 2\n"},
    };
    for (const Case& c : cases) {
        StatementSplitter splitter;
        splitter.add(c.input);
        std::vector<std::string> statements;
        while (auto statement = splitter.next())
            statements.push_back(statement->text);
        EXPECT_EQ(statements, c.statements) << c.input;
        auto rest = splitter.rest();
        // An absent rest and an empty one both count as "" here.
        EXPECT_EQ(rest ? rest->text : "", c.rest) << c.input;
    }
}

TEST(StatementSplitter, WaitsForTheRestOfAStatementAndKnowsWhereEachBegins) {
    StatementSplitter splitter;
    splitter.add("SELECT 1;  SELECT 'a\n");
    EXPECT_EQ(splitter.next()->text, "SELECT 1;");
    // The quote opened before the line break is still open, so the text stays buffered until the
    // next add().
    EXPECT_FALSE(splitter.next());
    EXPECT_FALSE(splitter.empty());
    splitter.add("b;'; \xd0\xbf;\r\n\n  DELETE\n");
    auto second = splitter.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, "SELECT 'a\nb;';");
    EXPECT_EQ(second->line, 1);
    // Line and column count from 1: "SELECT 1;" fills columns 1 to 9, two spaces follow, and the
    // next statement begins at 12.
    EXPECT_EQ(second->column, 12);
    auto third = splitter.next();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->text, "\xd0\xbf;");
    EXPECT_EQ(third->column, 6); // one column for the two bytes of the letter
    EXPECT_FALSE(splitter.next());
    auto last = splitter.rest();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text, "DELETE\n");
    EXPECT_EQ(last->line, 4);
    EXPECT_EQ(last->column, 3);
    // rest() takes the tail out, so a second call finds nothing.
    EXPECT_TRUE(splitter.empty());
    EXPECT_FALSE(splitter.rest());
}

std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The kvsql program on a plain database, its input and output pipes held by the test.
class RunningKvsql {
public:
    RunningKvsql(const std::string& database, const std::string& errFile) {
        // The child is given this process's environment, so the variable must go before the spawn.
        unsetenv("KORVANE_PASSWORD");
        int in[2];
        int out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0600);
        // These actions run in the order added, so the pipe ends are closed only after being
        // duplicated to 0 and 1. A child that kept in[1] would hold its own input open and never
        // see it end.
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::string program = KVSQL_PROGRAM;
        std::string name = database;
        char* argv[] = {program.data(), name.data(), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // While the parent held this write end, reading the output could not reach its end after
        // the child exits.
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~RunningKvsql() {
        // Closing the input first lets a shell that is still reading finish; waiting before that
        // could block forever.
        closeInput();
        close(output_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

    void write(const std::string& text) {
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The output up to and including the given text. The limit only keeps a shell that
    // holds its output back from hanging the test; a working one answers at once.
    std::string readUntil(const std::string& expected) {
        // Returns early with whatever has arrived if the output ends, so a caller's comparison
        // fails or, when nothing is expected, succeeds. The result may also run past the expected
        // text, as reads take up to 256 bytes.
        std::string text;
        char buffer[256];
        while (text.find(expected) == std::string::npos) {
            pollfd ready{output_, POLLIN, 0};
            if (poll(&ready, 1, 60000) != 1)
                break;
            ssize_t count = read(output_, buffer, sizeof buffer);
            if (count <= 0)
                break;
            text.append(buffer, count);
        }
        return text;
    }

    void closeInput() {
        if (input_ >= 0)
            close(input_);
        input_ = -1;
    }

    void kill() {
        ::kill(pid_, SIGKILL);
        // Reaps the process so that it is gone before the test opens the database again; pid_ = -1
        // then keeps the destructor from waiting a second time.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Gives the exit status, or -1 if a signal ended the program.
    int wait() {
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

class KvsqlInput : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KORVANE_PASSWORD");
        std::string create = std::string("'") + KVSQL_PROGRAM + "' --create '" + db + "'";
        ASSERT_EQ(std::system(create.c_str()), 0);
    }

    std::string select() {
        std::string command = std::string("'") + KVSQL_PROGRAM + "' '" + db +
                              "' 'SELECT Site FROM T ORDER BY Site' >'" + dir.file("out") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return contents(dir.file("out"));
    }

    // Must stay declared before db, whose initializer asks it for a path.
    korvane::test::TempDir dir;
    std::string db = dir.file("Data.abs");
};

TEST_F(KvsqlInput, RunsEachStatementOnceItIsCompleteAndAKilledShellKeepsWhatRan) {
    RunningKvsql shell(db, dir.file("err"));
    shell.write("CREATE TABLE T (Site VARCHAR(20) PRIMARY KEY);\n"
                "INSERT INTO T (Site)\n  VALUES ('first');\nSELECT Site FROM T;\n"
                "INSERT INTO T (Site) VALUES ('never');\nSELECT");
    // Seeing the row proves that the CREATE and the first INSERT have run while the input is still
    // open.
    EXPECT_EQ(shell.readUntil("first\n"), "Site\nfirst\n");
    // The input is still open: stopping the shell now must leave what it has run.
    shell.kill();
    EXPECT_EQ(contents(dir.file("err")), "");
    EXPECT_EQ(select(), "Site\nfirst\n");
}

TEST_F(KvsqlInput, AScriptStopsAtItsFirstErrorNamingWhereTheStatementBegins) {
    RunningKvsql shell(db, dir.file("err"));
    shell.write("CREATE TABLE T (Site VARCHAR(20) PRIMARY KEY);\nINSERT INTO T (Site) VALUES "
                "('a');\n  SELECT * FROM Missing;\nINSERT INTO T (Site) VALUES ('b');\n");
    shell.closeInput();
    // Nothing is printed, so this returns only when the program closes its output.
    EXPECT_EQ(shell.readUntil("\n"), "");
    EXPECT_EQ(shell.wait(), 1);
    // The position is that of the failing statement in the whole input: two lines precede it and
    // two spaces indent it. The row 'b' after it must not be stored.
    EXPECT_EQ(contents(dir.file("err")),
              "Table not found, table name = Missing - Native error: 10028\n"
              "(in the statement that begins at line 3, column 3 of the input)\n");
    EXPECT_EQ(select(), "Site\na\n");
}

TEST_F(KvsqlInput, ALastStatementWithoutSemicolonRunsAtTheEndOfTheInput) {
    RunningKvsql shell(db, dir.file("err"));
    shell.write("CREATE TABLE T (Site VARCHAR(20));INSERT INTO T (Site) VALUES ('z')\n");
    shell.closeInput();
    // Waiting for the exit ensures the final INSERT has run before the table is read.
    EXPECT_EQ(shell.wait(), 0);
    EXPECT_EQ(contents(dir.file("err")), "");
    EXPECT_EQ(select(), "Site\nz\n");
}

} // namespace
} // namespace korvane::kvsql
