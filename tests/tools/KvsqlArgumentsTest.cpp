/*
 * Checks two pieces of kvsql in-process: how a command line becomes an Arguments value, and how
 * result rows become text. The tests walk tables of cases, feeding words to parseArguments or rows
 * to a ResultPrinter that writes into a string stream. Accepted lines are compared field by field;
 * refused ones must end in a UsageError.
 */
#include "tools/kvsql/Arguments.h"
#include "tools/kvsql/ResultPrinter.h"

#include <gtest/gtest.h>
#include <sstream>

namespace korvane::kvsql {
namespace {

using Mode = Arguments::Mode;
using engine::TABSCryptoAlgorithm;

struct GoodLine {
    std::vector<std::string> args;
    Mode mode;
    const char* database;
    const char* sql; // nullptr: none
    // Rijndael 128 is expected wherever the line names no cipher, so the cases also fix the
    // default.
    TABSCryptoAlgorithm cipher;
    bool csv;
};

TEST(KvsqlArguments, ReadWhatEachModeNeeds) {
    // Options may stand before or after the database, as the two --create lines show, and --help
    // leaves the database empty.
    const GoodLine lines[] = {
        {{"data.abs"}, Mode::Run, "data.abs", nullptr, TABSCryptoAlgorithm::craRijndael_128, false},
        {{"data.abs", "select 1"},
         Mode::Run,
         "data.abs",
         "select 1",
         TABSCryptoAlgorithm::craRijndael_128,
         false},
        {{"--csv", "d", "select * from t"},
         Mode::Run,
         "d",
         "select * from t",
         TABSCryptoAlgorithm::craRijndael_128,
         true},
        {{"--create", "--cipher", "TWOFISH256", "d"},
         Mode::Create,
         "d",
         nullptr,
         TABSCryptoAlgorithm::craTwofish_256,
         false},
        {{"d", "--create"},
         Mode::Create,
         "d",
         nullptr,
         TABSCryptoAlgorithm::craRijndael_128,
         false},
        {{"--check", "d"}, Mode::Check, "d", nullptr, TABSCryptoAlgorithm::craRijndael_128, false},
        {{"--change-password", "d"},
         Mode::ChangePassword,
         "d",
         nullptr,
         TABSCryptoAlgorithm::craRijndael_128,
         false},
        {{"--help"}, Mode::Help, "", nullptr, TABSCryptoAlgorithm::craRijndael_128, false},
    };
    for (const GoodLine& line : lines) {
        Arguments parsed = parseArguments(line.args);
        EXPECT_EQ(parsed.mode, line.mode) << line.args[0];
        EXPECT_EQ(parsed.database, line.database) << line.args[0];
        EXPECT_EQ(parsed.sql.has_value(), line.sql != nullptr) << line.args[0];
        // EXPECT_EQ does not end the test on a mismatch, so both sides are tested again before
        // they are dereferenced.
        if (line.sql && parsed.sql) {
            EXPECT_EQ(*parsed.sql, line.sql);
        }
        EXPECT_EQ(parsed.cipher, line.cipher) << line.args[0];
        EXPECT_EQ(parsed.csv, line.csv) << line.args[0];
    }
}

TEST(KvsqlArguments, RefuseLinesThatMakeNoSense) {
    // Among the rules broken here: --cipher needs a known name and goes with --create, two modes
    // exclude each other, --check takes no SQL, and a password is not accepted as an option.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"--check"},
        {"--create", "--cipher", "rot13", "d"},
        {"--create", "--cipher"},
        {"--cipher", "aes256", "d"},
        {"--check", "--tables", "d"},
        {"--check", "d", "select 1"},
        {"d", "select 1", "extra"},
        {"--password", "secret", "d"},
        {"--tables", "--csv", "d"},
    };
    for (const auto& line : lines)
        EXPECT_THROW(parseArguments(line), UsageError) << (line.empty() ? "" : line[0]);
}

TEST(KvsqlPrinter, TabsOrQuotedCsvWithNullsAsEmptyFields) {
    struct Case {
        bool csv;
        const char* expected;
    };
    // The value A, "b" passes unchanged between tabs, but in CSV it is wrapped in quotes with its
    // own quotes doubled. The null after it leaves nothing, so that row ends in its separator.
    const Case cases[] = {
        {false, "Site\tNote\nA, \"b\"\t\nplain\tx\n"},
        {true, "Site,Note\n\"A, \"\"b\"\"\",\nplain,x\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        ResultPrinter printer(out, c.csv);
        printer.header({"Site", "Note"});
        printer.row({std::string("A, \"b\""), std::nullopt});
        printer.row({std::string("plain"), std::string("x")});
        EXPECT_EQ(out.str(), c.expected) << c.csv;
    }
}

} // namespace
} // namespace korvane::kvsql
