/*
 * Prints a legacy data file as text: a list of its inner files, or one table as tab-separated
 * lines. runEdbDump settles the options and operands first, then whether the file exists, and only
 * then asks for the password. The database works over a read-only store, and the listing or the
 * dump runs while it is open. Data, help and version go to out, complaints to err, and the return
 * value is the exit status.
 */
#include "tools/edbdump/EdbDump.h"

#include "legacy/tables/ReadOnlyContainerStore.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/CodePage.h"
#include "platform/os/Secret.h"
#include "tools/common/Options.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <ostream>

namespace korvane::edbdump {

namespace {

// The only link between database and table: runEdbDump gives the database this name and dumpTable
// gives it to the table, so both must use the same one.
constexpr const char* kDatabaseName = "edbdump";
constexpr const char* kUsage = "usage: edbdump FILE.edb [TABLE]\n";
// parseOptions gets these ids back from getopt_long, so they must differ from -1, '?' and ':'.
// They must not be 0 either, or "--help=x" would be reported as unknown instead of as taking no
// value.
constexpr int kHelp = 1;
constexpr int kVersion = 2;

const char* const kHelpText =
    "Reads a data file of the earlier generation of Korvane (Data.edb) without changing it.\n"
    "  edbdump FILE.edb          lists the inner files and their sizes, \"name<TAB>size\"\n"
    "  edbdump FILE.edb TABLE    prints a line of field names, then one line per record,\n"
    "                            fields separated by tabs, a null as an empty field\n"
    "  edbdump --help            this text\n"
    "  edbdump --version         the version\n"
    "The password comes from KORVANE_PASSWORD or is asked for. Exit status: 0, 1 when\n"
    "the file cannot be read, 2 for wrong arguments.\n";

// Keeps each field on its line and in its column. The backslash is doubled so that a real tab,
// written as \t, differs from a backslash followed by a t, written as \\t.
std::string escaped(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
        }
    }
    return result;
}

void listFiles(legacy::TLegacyDatabase& database, std::ostream& out) {
    legacy::InnerFileSystem& files = database.Files();
    for (const std::string& name : files.list("")) {
        // The name is passed on exactly as listed and converted to UTF-8 only for printing.
        auto file = files.open(name, false);
        out << ansiToUtf8(name) << '\t' << file->size() << '\n';
    }
}

// Needs the database to be open already. Records are written as they are read, so a failure midway
// leaves the earlier lines in out.
void dumpTable(const std::string& tableName, std::ostream& out) {
    legacy::TLegacyTable table;
    table.SetDatabaseName(kDatabaseName);
    table.SetTableName(utf8ToAnsi(tableName));
    table.Open();
    for (int i = 0; i < table.FieldCount(); ++i) {
        out << (i > 0 ? "\t" : "") << escaped(ansiToUtf8(table.Fields(i).FieldName()));
    }
    out << '\n';
    for (table.First(); !table.Eof(); table.Next()) {
        for (int i = 0; i < table.FieldCount(); ++i) {
            legacy::TLegacyField& field = table.Fields(i);
            out << (i > 0 ? "\t" : "") << (field.IsNull() ? "" : escaped(field.AsString()));
        }
        out << '\n';
    }
    table.Close();
}

} // namespace

int runEdbDump(const std::vector<std::string>& arguments,
               const std::function<SecretString()>& readPassword, std::ostream& out,
               std::ostream& err) {
    tools::ParsedOptions given;
    try {
        given =
            tools::parseOptions(arguments, {{"help", false, kHelp}, {"version", false, kVersion}});
    } catch (const tools::UsageError& error) {
        err << "edbdump: " << error.Message() << '\n' << kUsage;
        return 2;
    }
    // The first of them answers, whatever else is given.
    if (!given.options.empty()) {
        out << (given.options.front().id == kHelp ? std::string(kUsage) + kHelpText
                                                  : tools::versionText("edbdump"));
        return 0;
    }
    const std::vector<std::string>& operands = given.operands;
    if (operands.empty() || operands.size() > 2) {
        err << kUsage;
        return 2;
    }
    legacy::TLegacyDatabase database(std::make_shared<legacy::ReadOnlyContainerStore>());
    database.SetDatabaseName(kDatabaseName);
    database.SetDatabaseFileName(operands[0]);
    // Checked before the password is read, so nobody types one for a mistyped path.
    if (!database.Exists()) {
        err << "edbdump: file \"" << operands[0] << "\" does not exist.\n";
        return 1;
    }
    const SecretString typed = readPassword();
    try {
        // A password the code page cannot hold opens nothing; the error names the character.
        database.SetPassword(SecretString(utf8ToAnsi(typed.view())));
        database.Open();
        database.SetPassword("");
        if (operands.size() == 1) {
            listFiles(database, out);
        } else {
            dumpTable(operands[1], out);
        }
        database.Close();
    } catch (const std::exception& error) {
        // Pushes out the lines already written, so that they come before the error message when
        // both streams share a terminal.
        out.flush();
        err << "edbdump: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace korvane::edbdump
