/*
 * Tests the built kvsql program from outside, by its exit status, standard output and standard
 * error. Each call starts a new process, so what one call does reaches the next only through the
 * database file in the test's temporary folder. Arguments pass through the shell, and SQL comes
 * either as an argument or on standard input. One test also opens the database in its own process,
 * to stand for another program holding it.
 */
#include "engine/api/ABSDatabase.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace korvane::kvsql {
namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& arg) {
    std::string text = "'";
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text reopened: it's becomes 'it'\''s'. The SQL in these tests is full of
    // such quotes.
    for (char c : arg)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// Gives an empty string for a file that cannot be opened. It reads databases as well as text
// output, to compare them byte for byte.
std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the kvsql program the way a user does, passwords in the environment only.
class KvsqlProgram : public ::testing::Test {
protected:
    Outcome kvsql(const std::vector<std::string>& args, const char* password,
                  const char* newPassword = nullptr, const std::string& input = {}) {
        // The child process inherits these variables. Null removes the variable, while an empty
        // string leaves it set but empty, a difference the change-password test relies on.
        password ? setenv("KORVANE_PASSWORD", password, 1) : unsetenv("KORVANE_PASSWORD");
        newPassword ? setenv("KORVANE_NEW_PASSWORD", newPassword, 1)
                    : unsetenv("KORVANE_NEW_PASSWORD");
        // Written on every call, even when empty, so the program never waits on the terminal or
        // reads the input of an earlier call. The temporary stream is closed before the command
        // starts.
        std::ofstream(dir.file("in")) << input;
        std::string command = quoted(KVSQL_PROGRAM);
        for (const std::string& arg : args)
            command += " " + quoted(arg);
        command += " <" + quoted(dir.file("in")) + " >" + quoted(dir.file("out")) + " 2>" +
                   quoted(dir.file("err"));
        int raw = std::system(command.c_str());
        // Cleared again so that no password stays in the test's environment after the call.
        unsetenv("KORVANE_PASSWORD");
        unsetenv("KORVANE_NEW_PASSWORD");
        // A shell that did not exit normally gives -1, which matches no status expected here.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents(dir.file("out")),
                contents(dir.file("err"))};
    }

    // The framework makes a new fixture for each test, so several tests can use the name Data.abs
    // without meeting each other's file.
    korvane::test::TempDir dir;
};

TEST_F(KvsqlProgram, CreatesQueriesChecksAndChangesThePassword) {
    const std::string db = dir.file("Data.abs");
    ASSERT_EQ(kvsql({"--create", "--cipher", "twofish256", db}, "first").status, 0);

    // Two statements go in one argument. The note x, "y" holds a comma and double quotes for the
    // CSV check further down.
    Outcome ddl = kvsql({db, "CREATE TABLE Sites (Site VARCHAR(20) PRIMARY KEY, Note VARCHAR(20));"
                             "INSERT INTO Sites (Site, Note) VALUES ('b', 'x, \"y\"')"},
                        "first");
    EXPECT_EQ(ddl.status, 0) << ddl.err;
    EXPECT_EQ(ddl.out, "");
    // With no SQL argument the statements are read from standard input, here after a comment line.
    // Row a is added after b, so the sorted output below cannot be mere insertion order, and its
    // missing Note must print as an empty field.
    Outcome fromInput =
        kvsql({db}, "first", nullptr, "-- one more\nINSERT INTO Sites (Site) VALUES ('a');\n");
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;

    EXPECT_EQ(kvsql({db, "SELECT * FROM sites ORDER BY Site"}, "first").out,
              "Site\tNote\na\t\nb\tx, \"y\"\n");
    // In CSV the note has to be enclosed in quotes because of its comma, and its own quotes are
    // doubled. The plain output above leaves it as it is.
    EXPECT_EQ(kvsql({"--csv", db, "SELECT * FROM Sites ORDER BY 1"}, "first").out,
              "Site,Note\na,\nb,\"x, \"\"y\"\"\"\n");
    EXPECT_EQ(kvsql({"--tables", db}, "first").out, "Sites\n");
    EXPECT_NE(kvsql({"--schema", db}, "first").out.find("CONSTRAINT C_PK$Site PRIMARY KEY (Site)"),
              std::string::npos);

    Outcome check = kvsql({"--check", db}, "first");
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "ok\n");

    Outcome change = kvsql({"--change-password", db}, "first", "second");
    EXPECT_EQ(change.status, 0) << change.err;
    // The old password must stop working, not merely the new one start to.
    Outcome refused = kvsql({db, "SELECT * FROM Sites"}, "first");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Cannot open database - incorrect password - Native error: 30445\n");
    EXPECT_EQ(kvsql({db, "SELECT Site FROM Sites WHERE Site = 'a'"}, "second").out, "Site\na\n");
}

TEST_F(KvsqlProgram, DropIndexTakesThePrimaryKeyAndLeavesACheckedFile) {
    const std::string db = dir.file("Keys.abs");
    ASSERT_EQ(kvsql({"--create", db}, nullptr).status, 0);
    ASSERT_EQ(kvsql({db, "CREATE TABLE Sites (Site VARCHAR(20) PRIMARY KEY);"
                         "INSERT INTO Sites VALUES ('a')"},
                    nullptr)
                  .status,
              0);
    // The key refuses a duplicate. The same statement succeeds after the drop, which shows that
    // the key alone was in the way.
    EXPECT_EQ(kvsql({db, "INSERT INTO Sites VALUES ('a')"}, nullptr).status, 1);

    // The index is dropped as PK_Sites, although the schema shows the constraint with C_PK$Site in
    // its name.
    Outcome drop = kvsql({db, "DROP INDEX Sites.PK_Sites"}, nullptr);
    EXPECT_EQ(drop.status, 0) << drop.err;
    EXPECT_EQ(kvsql({db, "INSERT INTO Sites VALUES ('a')"}, nullptr).status, 0);
    EXPECT_EQ(kvsql({db, "SELECT * FROM Sites"}, nullptr).out, "Site\na\na\n");
    EXPECT_EQ(kvsql({"--schema", db}, nullptr).out.find("C_PK$Site"), std::string::npos);
    EXPECT_EQ(kvsql({"--check", db}, nullptr).out, "ok\n");
    // Uses the other form of the statement, index ON table. The error about the missing index
    // shows that this form is understood and that the first drop took effect.
    EXPECT_EQ(kvsql({db, "DROP INDEX PK_Sites ON Sites"}, nullptr).err,
              "Cannot find index 'PK_Sites' - Native error: 20050\n");
    EXPECT_NE(kvsql({"--help"}, nullptr).out.find("DROP INDEX table.index"), std::string::npos);
}

TEST_F(KvsqlProgram, ErrorsGoToStandardErrorWithAFailingStatus) {
    const std::string db = dir.file("Plain.abs");
    ASSERT_EQ(kvsql({"--create", db}, nullptr).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // Status 1 is for a failure while working, 2 for an unknown option. SELECT * FROM has 13
    // characters, so its end is reported at column 14.
    const Case cases[] = {
        {{db, "SELECT * FROM Missing"},
         1,
         "Table not found, table name = Missing - Native error: 10028\n"},
        {{db, "SELECT * FROM"},
         1,
         "Unexpected end of SQL command found at line 1, column 14 - Native error: 30154\n"},
        {{"--check", dir.file("none.abs")}, 1, "Database file '"},
        {{"--frobnicate", db}, 2, "Unknown option '--frobnicate'"},
    };
    for (const Case& c : cases) {
        Outcome result = kvsql(c.args, nullptr);
        EXPECT_EQ(result.status, c.status) << c.args[0];
        // Matches only at the start of the text, so a case can leave out the rest, such as the
        // temporary path after Database file.
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
    Outcome help = kvsql({"--help"}, nullptr);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("KORVANE_PASSWORD"), std::string::npos);
}

// A vault a program holds open alone (as Korvane does while logged in) is read, and a change
// is refused with that reason rather than as if the file were read-only.
TEST_F(KvsqlProgram, AChangeToAVaultAnotherProgramHoldsSaysSo) {
    const std::string db = dir.file("Data.abs");
    ASSERT_EQ(kvsql({"--create", db}, "pw").status, 0);
    ASSERT_EQ(kvsql({db, "CREATE TABLE Sites (Site VARCHAR(20))"}, "pw").status, 0);
    engine::TABSDatabase holder;
    holder.SetDatabaseName("Holder");
    holder.SetDatabaseFileName(db);
    holder.SetPassword("pw");
    holder.Open();
    // Reading must still work while the holder has the file open.
    EXPECT_EQ(kvsql({db, "SELECT * FROM Sites"}, "pw").status, 0);
    Outcome change = kvsql({db, "INSERT INTO Sites (Site) VALUES ('Mail')"}, "pw");
    EXPECT_EQ(change.status, 1);
    EXPECT_EQ(change.err, "Cannot modify database file " + db +
                              ": another program has it open. Close it there and try again. - "
                              "Native error: 30368\n");
    // The same insert passes once the holder has closed, so the refusal came from the holder and
    // not from the statement.
    holder.Close();
    EXPECT_EQ(kvsql({db, "INSERT INTO Sites (Site) VALUES ('Mail')"}, "pw").status, 0);
}

TEST_F(KvsqlProgram, TextTheCodePageCannotHoldIsRefusedNeverReplaced) {
    const std::string db = dir.file("Data.abs");
    Outcome create = kvsql({"--create", db}, "пароль");
    EXPECT_EQ(create.status, 1);
    // The message names the first character that does not fit, here the first letter of the
    // password.
    EXPECT_NE(create.err.find("'п' (U+043F)"), std::string::npos) << create.err;
    EXPECT_FALSE(std::ifstream(db).good());
    ASSERT_EQ(kvsql({"--create", db}, "pw").status, 0);
    ASSERT_EQ(kvsql({db, "CREATE TABLE Sites (Site VARCHAR(20) PRIMARY KEY)"}, "pw").status, 0);

    // The second entry adds Moscow before its UPDATE fails. That row stays, so the final SELECT
    // shows Moscow alone, with no replacement characters.
    for (const char* sql : {"INSERT INTO Sites (Site) VALUES ('Москва')",
                            "INSERT INTO Sites (Site) VALUES ('Moscow');"
                            "UPDATE Sites SET Site = 'Москва'"}) {
        Outcome insert = kvsql({db, sql}, "pw");
        EXPECT_EQ(insert.status, 1);
        EXPECT_NE(insert.err.find("'М' (U+041C)"), std::string::npos) << insert.err;
        EXPECT_NE(insert.err.find("Native error: 30452"), std::string::npos) << insert.err;
    }
    EXPECT_EQ(kvsql({db, "SELECT * FROM Sites"}, "pw").out, "Site\nMoscow\n");

    Outcome change = kvsql({"--change-password", db}, "pw", "新しい");
    EXPECT_EQ(change.status, 1);
    EXPECT_NE(change.err.find("'新' (U+65B0)"), std::string::npos) << change.err;
    // Opening with the old password shows that the refused change left the database usable.
    EXPECT_EQ(kvsql({"--check", db}, "pw").out, "ok\n");
}

TEST_F(KvsqlProgram, ChangePasswordWithoutANewOneRefusesAndLeavesTheVaultEncrypted) {
    const std::string db = dir.file("Data.abs");
    ASSERT_EQ(kvsql({"--create", db}, "pw").status, 0);
    const std::string before = contents(db);
    // A variable that is not set and one that is set but empty must both be refused.
    for (const char* newPassword : {static_cast<const char*>(nullptr), ""}) {
        Outcome change = kvsql({"--change-password", db}, "pw", newPassword);
        EXPECT_EQ(change.status, 1);
        EXPECT_NE(change.err.find("refusing to write the database unencrypted"), std::string::npos)
            << change.err;
    }
    EXPECT_EQ(contents(db), before);
    // A wrong password still fails, so the file is still encrypted.
    EXPECT_NE(kvsql({"--check", db}, "other").status, 0);
}

TEST_F(KvsqlProgram, AVaultFilledUnderOneLocaleStaysSoundUnderAnother) {
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, because the setenv calls below may invalidate the pointer from getenv.
    const std::string savedLocale = saved ? saved : "";
    const std::string db = dir.file("Data.abs");
    setenv("LC_ALL", "sv_SE.UTF-8", 1);
    ASSERT_EQ(kvsql({"--create", db}, "pw").status, 0);
    // Swedish sorts Ä and Ö after Z, German beside A and O, so Ärlig comes after Zebra in one
    // order and before it in the other. The key on Site is filled under the Swedish one.
    ASSERT_EQ(kvsql({db, "CREATE TABLE Sites (Site VARCHAR(40) PRIMARY KEY);"
                         "INSERT INTO Sites (Site) VALUES ('Ärlig');"
                         "INSERT INTO Sites (Site) VALUES ('Zebra');"
                         "INSERT INTO Sites (Site) VALUES ('Apple');"
                         "INSERT INTO Sites (Site) VALUES ('Öl');"
                         "INSERT INTO Sites (Site) VALUES ('Oslo')"},
                    "pw")
                  .status,
              0);
    // The file carries over between rounds: the C round starts from what the reindex under de_DE
    // left.
    for (const char* locale : {"de_DE.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        // The check takes the other collation's order for sound, and mends nothing.
        const std::string before = contents(db);
        EXPECT_EQ(kvsql({"--check", db}, "pw").out, "ok\n");
        EXPECT_TRUE(contents(db) == before) << "the check wrote to the file";
        // The output is expected in UTF-8 under both locales; C3 84 are the bytes of Ä.
        EXPECT_EQ(kvsql({db, "SELECT Site FROM Sites WHERE Site = 'Ärlig'"}, "pw").out,
                  "Site\n\xC3\x84rlig\n");
        // The key must still find the existing row, although it was filled under another order.
        Outcome duplicate = kvsql({db, "INSERT INTO Sites (Site) VALUES ('Ärlig')"}, "pw");
        EXPECT_EQ(duplicate.status, 1);
        EXPECT_NE(duplicate.err.find("C_PK$Site"), std::string::npos) << duplicate.err;
        EXPECT_EQ(kvsql({"--check", db}, "pw").out, "ok\n");
        EXPECT_EQ(kvsql({"--reindex", db}, "pw").status, 0);
        EXPECT_EQ(kvsql({"--check", db}, "pw").out, "ok\n");
        // After the reindex under the other locale, the first one must accept the file too.
        setenv("LC_ALL", "sv_SE.UTF-8", 1);
        EXPECT_EQ(kvsql({"--check", db}, "pw").out, "ok\n");
    }
    saved ? setenv("LC_ALL", savedLocale.c_str(), 1) : unsetenv("LC_ALL");
}

} // namespace
} // namespace korvane::kvsql
