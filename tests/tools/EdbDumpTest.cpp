// The legacy file reader, through its logic and as a process, over a container made here.
#include "tools/edbdump/EdbDump.h"

#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/Collation.h"
#include "platform/os/Files.h"
#include "platform/os/LittleEndian.h"
#include "tests/legacy/tables/LegacyTableFixture.h"
#include "tests/support/TempDir.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/wait.h>

namespace korvane::edbdump {
namespace {

using enum legacy::TLegacyFieldType;
using legacy::test::Row;

// Each test gets its own encrypted container with a two-row Passwords table, built through the
// legacy classes and then read back by the dump code.
class EdbDumpTest : public ::testing::Test {
protected:
    EdbDumpTest() {
        // Fixed before anything is created, so the collation does not depend on the locale of the
        // machine.
        setCollationLocale("en_US");
        legacy::TLegacyDatabase db(std::make_shared<legacy::SingleFileContainerStore>());
        db.SetDatabaseName("Made");
        db.SetDatabaseFileName(file);
        db.SetPassword("master");
        legacy::TLegacyTable table;
        table.SetDatabaseName("Made");
        table.SetTableName("Passwords");
        table.FieldDefs() = {{"Site", ftString, 255},
                             {"UserName", ftString, 40},
                             {"Note", ftString, 255},
                             {"Category", ftString, 2}};
        table.CreateTable();
        table.AddIndex("Site_ndx", "Site", legacy::ixPrimary);
        table.Open();
        // The first row has a null Note and the second an empty UserName, which the dump prints
        // alike. The second Note holds a line break, a tab and a backslash, the characters that
        // would upset a tab-separated line.
        const std::vector<Row> rows = {
            {"zeta", "zoe", std::nullopt, "00"},
            {"Café", "", "line one\nline\ttwo \\ end", "01"},
        };
        legacy::test::addRows(table, rows);
        // Closed here because the tests open the same file again, through the dump and through
        // databases of their own.
        db.Close();
    }

    struct Run {
        int exitCode;
        std::string out;
        std::string err;
    };
    // Runs the dump inside the test process, with string streams for its output and a callback in
    // place of the password prompt.
    Run dump(const std::vector<std::string>& arguments, const std::string& password = "master") {
        std::ostringstream out;
        std::ostringstream err;
        int asked = 0;
        int code = runEdbDump(
            arguments,
            [&] {
                ++asked;
                return SecretString(password);
            },
            out, err);
        // Not exactly one, since a run may end before it needs the password, as with wrong
        // arguments.
        EXPECT_LE(asked, 1);
        return {code, out.str(), err.str()};
    }

    // Must stay declared before file, whose initializer calls it. Both are ready before the
    // constructor body uses them.
    test::TempDir dir;
    std::string file = dir.file("Data.edb");
    // Rows are expected in the order they were added, zeta before Café, not in the order of the
    // index on Site. Inside a field a line break appears as a backslash and n, a tab as a
    // backslash and t, and a backslash is doubled.
    const std::string tableText = "Site\tUserName\tNote\tCategory\n"
                                  "zeta\tzoe\t\t00\n"
                                  "Café\t\tline one\\nline\\ttwo \\\\ end\t01\n";
};

TEST_F(EdbDumpTest, PrintsTheTableWithAHeaderAndNullAsAnEmptyField) {
    // The name is given in lower case on purpose: the table was created as Passwords and must
    // still be found.
    Run run = dump({file, "passwords"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, tableText);
    EXPECT_EQ(run.err, "");
}

TEST_F(EdbDumpTest, ListsTheInnerFilesWithTheSizesTheContainerHolds) {
    Run run = dump({file});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    legacy::TLegacyDatabase db(std::make_shared<legacy::SingleFileContainerStore>());
    db.SetDatabaseName("Check");
    db.SetDatabaseFileName(file);
    db.SetPassword("master");
    db.Open();
    std::string expected;
    for (const char* name : {"Passwords.dat", "Passwords.idx"}) {
        auto inner = db.Files().open(name, false);
        ASSERT_GT(inner->size(), 0u);
        expected += std::string(name) + "\t" + std::to_string(inner->size()) + "\n";
    }
    std::istringstream lines(run.out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);) {
        listed.push_back(line + "\n");
    }
    // The listing may come in any order. Sorted, it matches expected, which is built with the .dat
    // file before the .idx file. Comparing the whole text also catches an inner file that should
    // not be there.
    std::sort(listed.begin(), listed.end());
    std::string joined;
    for (const std::string& line : listed) {
        joined += line;
    }
    EXPECT_EQ(joined, expected);
}

TEST_F(EdbDumpTest, FailuresPrintTheLegacyMessageAndLeaveTheFileAsItWas) {
    const uint64_t sizeBefore = fileSize(file);
    struct Case {
        std::vector<std::string> arguments;
        std::string password;
        int exitCode;
        std::string err;
    };
    // Exit code 1 stands for a dump that failed, 2 for a wrong number of arguments, which prints
    // the usage line.
    const Case cases[] = {
        {{file},
         "wrong",
         1,
         "edbdump: TLegacyDatabase.Open - Invalid password or corrupted database file.\n"},
        {{file, "Missing"},
         "master",
         1,
         "edbdump: TLegacyDataset.OpenTable - table \"Missing\" does not exist.\n"},
        {{dir.file("None.edb")},
         "master",
         1,
         "edbdump: file \"" + dir.file("None.edb") + "\" does not exist.\n"},
        {{}, "master", 2, "usage: edbdump FILE.edb [TABLE]\n"},
        {{file, "Passwords", "extra"}, "master", 2, "usage: edbdump FILE.edb [TABLE]\n"},
    };
    for (const Case& c : cases) {
        Run run = dump(c.arguments, c.password);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // Trying to open a missing container must not create it.
    EXPECT_FALSE(fileExists(dir.file("None.edb")));
    EXPECT_EQ(fileSize(file), sizeBefore);
}

// Runs the built program through the shell; gives its exit code and standard output.
std::pair<int, std::string> runProgram(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 256> buffer{};
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        out.append(buffer.data(), n);
    }
    // Waits for the shell to end. The status is a wait status, so the exit code has to be
    // extracted from it; -1 means the shell did not exit normally.
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Every container page in turn gets a changed data byte, which its check value no longer
// covers. A dump either prints the whole table or fails naming it; never a blank row.
TEST_F(EdbDumpTest, DamagedPageFailsTheDumpNamingTableAndPage) {
    {
        // Enough rows that records lie on pages of their own, after the table's header.
        legacy::TLegacyDatabase db(std::make_shared<legacy::SingleFileContainerStore>());
        db.SetDatabaseName("More");
        db.SetDatabaseFileName(file);
        db.SetPassword("master");
        legacy::TLegacyTable table;
        table.SetDatabaseName("More");
        table.SetTableName("Passwords");
        table.Open();
        for (int i = 0; i < 40; ++i) {
            table.Insert();
            table.Fields(0).SetAsString("site " + std::to_string(i));
            // Forty notes of 200 characters come to 8000 bytes of text, which spreads the records
            // over pages.
            table.Fields(2).SetAsString(std::string(200, 'n'));
            table.Post();
        }
        db.Close();
    }
    // Taken while the file is still whole, as the measure for the runs below that succeed.
    const std::string whole = dump({file, "Passwords"}).out;
    std::ifstream in(file, std::ios::binary);
    const std::string pristine{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    in.close();
    const std::size_t kHeaderSize = 280, kPageHeaderSize = 32;
    // The page size is read from the file, at offset 280 + 16 = 296, so the loop keeps step with
    // the container's own pages.
    const std::size_t pageSize =
        readLE<int32_t>(reinterpret_cast<const uint8_t*>(pristine.data()) + kHeaderSize + 16);
    int damagedTablePages = 0;
    // Starts one page past the header, so page 0 stays as it is. A partial page at the end would
    // be skipped.
    for (std::size_t page = kHeaderSize + pageSize; page + pageSize <= pristine.size();
         page += pageSize) {
        // Each round starts from the pristine bytes, so exactly one page is damaged at a time.
        std::string damaged = pristine;
        // Flipping a bit changes the byte whatever its value was, which writing a constant would
        // not ensure.
        damaged[page + kPageHeaderSize + 5] ^= 0x40;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the dump opens the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        Run run = dump({file, "Passwords"});
        SCOPED_TRACE("page at " + std::to_string(page));
        // Success is allowed when the damage does not affect the dump, but then the output must be
        // complete.
        if (run.exitCode == 0) {
            EXPECT_EQ(run.out, whole);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind("edbdump: ", 0), 0u) << run.err;
        // With pages of 4096 bytes, for example, the page at 8472 is number (8472 - 280) / 4096 =
        // 2.
        const std::string pageNo = std::to_string((page - kHeaderSize) / pageSize);
        // Damage may also stop the dump with another message. Then only the exit code and the
        // prefix are checked.
        if (run.err.find("table \"Passwords\" is damaged") != std::string::npos) {
            EXPECT_NE(run.err.find("(damaged page " + pageNo + ")"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            ++damagedTablePages;
        }
    }
    // Without this the test would pass even if no round had ever damaged the table itself.
    EXPECT_GE(damagedTablePages, 1);
}

TEST_F(EdbDumpTest, ProgramTakesThePasswordFromTheEnvironmentOrStandardInput) {
    const std::string program = std::string("'") + EDBDUMP_PATH + "' '" + file + "' Passwords";
    auto [code, out] = runProgram("KORVANE_PASSWORD=master " + program);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, tableText);

    // env -u removes the variable for the program alone, so the password can come only from the
    // piped line.
    std::tie(code, out) = runProgram("printf 'master\\n' | env -u KORVANE_PASSWORD " + program);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, tableText);

    // The pipe carries standard output only, so the error text has to be merged into it.
    std::tie(code, out) = runProgram("KORVANE_PASSWORD=wrong " + program + " 2>&1");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "edbdump: TLegacyDatabase.Open - Invalid password or corrupted database "
                   "file.\n");
}

} // namespace
} // namespace korvane::edbdump
