/*
 * Turns the command line into an Arguments value in two stages, throwing UsageError when it does
 * not make sense. The loop over the options only records the mode, the cipher and the CSV flag;
 * which of them go together, and how many operands fit, is checked after it, so options may come
 * in either order. The option table links the two through its ids, each being a Mode number or one
 * of two constants outside that range.
 */
#include "tools/kvsql/Arguments.h"

namespace korvane::kvsql {

namespace {

using Mode = Arguments::Mode;

// The options of getopt_long: the modes by their number, then these two.
constexpr int kCipher = 1000;
// Both ids lie well above the Mode values, which run from 0 to 8, so whatever is neither of them
// can be cast back to a Mode.
constexpr int kCsv = 1001;

// Run has no entry: it is the mode that remains when no mode option is given. Only cipher is
// marked as taking a value.
const std::vector<tools::LongOption> kOptions = {
    {"create", false, static_cast<int>(Mode::Create)},
    {"check", false, static_cast<int>(Mode::Check)},
    {"tables", false, static_cast<int>(Mode::Tables)},
    {"schema", false, static_cast<int>(Mode::Schema)},
    {"change-password", false, static_cast<int>(Mode::ChangePassword)},
    {"reindex", false, static_cast<int>(Mode::Reindex)},
    {"help", false, static_cast<int>(Mode::Help)},
    {"version", false, static_cast<int>(Mode::Version)},
    {"cipher", true, kCipher},
    {"csv", false, kCsv},
};

} // namespace

// On return, database has been filled from the first operand unless the mode is Help or Version.
Arguments parseArguments(const std::vector<std::string>& args) {
    const tools::ParsedOptions given = tools::parseOptions(args, kOptions);
    Arguments parsed;
    // Lets the first mode option replace the default Run without being taken for a second,
    // conflicting mode.
    bool modeSet = false;
    // Needed because parsed.cipher starts with a default: naming that same cipher could not
    // otherwise be told from giving no --cipher.
    bool cipherSet = false;
    for (const tools::GivenOption& option : given.options) {
        if (option.id == kCipher) {
            // An unknown name throws at once, even beside --help; of several valid ones the last
            // wins.
            auto cipher = engine::parseCryptoAlgorithmName(option.value);
            if (!cipher)
                throw UsageError("Unknown cipher '" + option.value + "'");
            parsed.cipher = *cipher;
            cipherSet = true;
        } else if (option.id == kCsv) {
            parsed.csv = true;
        } else {
            const auto mode = static_cast<Mode>(option.id);
            // Repeating one mode is accepted: "--check --check" passes, while "--check --tables"
            // throws.
            if (modeSet && parsed.mode != mode)
                throw UsageError("Only one of --create, --check, --tables, --schema, "
                                 "--change-password, --reindex, --help and --version may be "
                                 "given");
            parsed.mode = mode;
            modeSet = true;
        }
    }
    // Returning before the checks below lets --help and --version work without a database name.
    if (parsed.mode == Mode::Help || parsed.mode == Mode::Version)
        return parsed;
    if (cipherSet && parsed.mode != Mode::Create)
        throw UsageError("--cipher goes with --create only");
    if (parsed.csv && parsed.mode != Mode::Run)
        throw UsageError("--csv goes with running SQL only");
    const std::vector<std::string>& positional = given.operands;
    // Run takes a database and an optional SQL text, the other modes a database alone. For
    // "--check a.db x" allowed is 1 and there are two operands, so the message names
    // positional[1], "x".
    std::size_t allowed = parsed.mode == Mode::Run ? 2 : 1;
    if (positional.empty())
        throw UsageError("No database file given");
    if (positional.size() > allowed)
        throw UsageError("Unexpected argument '" + positional[allowed] + "'");
    parsed.database = positional[0];
    // Only Run gets here with two operands. An empty SQL text still sets the optional, so the
    // shell does not turn to standard input.
    if (positional.size() == 2)
        parsed.sql = positional[1];
    return parsed;
}

// The text is written by hand and not built from kOptions, so a new option has to be added in both
// places, and a new mode also in the "Only one of" message above.
std::string usageText() {
    return "Usage:\n"
           "  kvsql DATABASE [SQL]          run the SQL given, or statements read from standard\n"
           "                                input; SELECT results print as tab-separated lines\n"
           "                                under a line of column names, a null as an empty\n"
           "                                field; other statements print nothing\n"
           "  kvsql --csv DATABASE [SQL]    the same, results as CSV with quoting\n"
           "  kvsql --create [--cipher NAME] DATABASE\n"
           "                                a new database (replacing a file of that name);\n"
           "                                ciphers: aes128 (default), aes256, des, 3des,\n"
           "                                blowfish, twofish128, twofish256, square\n"
           "  kvsql --check DATABASE        integrity check: prints \"ok\", or one problem a\n"
           "                                line and exits 1\n"
           "  kvsql --tables DATABASE       the names of the tables\n"
           "  kvsql --schema DATABASE       fields, indexes and constraints of every table\n"
           "  kvsql --change-password DATABASE\n"
           "                                encrypts the database under a new password, taken\n"
           "                                from KORVANE_NEW_PASSWORD or asked for\n"
           "  kvsql --reindex DATABASE      rebuilds every index on text in the order of the\n"
           "                                present locale (opening does so by itself when it\n"
           "                                finds one out of that order)\n"
           "  kvsql --help                  this text\n"
           "  kvsql --version               the version\n"
           "\n"
           "The password comes from the environment variable KORVANE_PASSWORD or, on a\n"
           "terminal, from a prompt that does not echo; it is never read from the command\n"
           "line. Without a password the database is not encrypted.\n"
           "Options may be shortened to any unique prefix; \"--\" ends them, before a file\n"
           "name that begins with \"-\".\n"
           "Errors print the engine's message to standard error and exit with status 1.\n"
           "\n"
           "Statements read from standard input are separated by \";\" and each runs as soon\n"
           "as it is complete, so what ran stays if the shell is stopped; a script stops at\n"
           "its first error. On a terminal the shell prompts for statements and goes on\n"
           "after an error.\n"
           "\n"
           "Besides SELECT, INSERT, UPDATE and DELETE the shell runs the statements that\n"
           "build a database:\n"
           "  CREATE TABLE name (column type [(size)] [NOT NULL] [PRIMARY KEY] [UNIQUE], ...)\n"
           "  CREATE [UNIQUE] INDEX name ON table (column [ASC | DESC], ...)\n"
           "  DROP TABLE name\n"
           "  DROP INDEX table.index   or   DROP INDEX index ON table\n"
           "    (dropping the primary index drops the primary key with it)\n";
}

} // namespace korvane::kvsql
