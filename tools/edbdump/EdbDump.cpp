/*
 * Prints the contents of a legacy database file as text, either the list of its inner files or the
 * records of one table. runEdbDump checks the arguments and the file, asks for the password, opens
 * the database through a read-only store and hands over to listFiles or dumpTable. Failures inside
 * the legacy layer arrive as exceptions and become a message and exit code 1.
 */
#include "tools/edbdump/EdbDump.h"

#include "legacy/tables/ReadOnlyContainerStore.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/CodePage.h"
#include "platform/os/Secret.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <ostream>

namespace korvane::edbdump {

namespace {

// The database and the table are both given this name, which is how dumpTable's table is tied to
// the database that runEdbDump has opened.
constexpr const char* kDatabaseName = "edbdump";

std::string escaped(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // The backslash is doubled too, so that the output can be reversed: a real tab becomes \t,
        // while a backslash followed by the letter t becomes \\t.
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
        auto file = files.open(name, false);
        out << ansiToUtf8(name) << '\t' << file->size() << '\n';
    }
}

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
            // A NULL and an empty string both come out as an empty field.
            out << (i > 0 ? "\t" : "") << (field.IsNull() ? "" : escaped(field.AsString()));
        }
        out << '\n';
    }
    table.Close();
}

} // namespace

int runEdbDump(const std::vector<std::string>& arguments,
               const std::function<std::string()>& readPassword, std::ostream& out,
               std::ostream& err) {
    if (arguments.empty() || arguments.size() > 2) {
        err << "usage: edbdump FILE.edb [TABLE]\n";
        return 2;
    }
    legacy::TLegacyDatabase database(std::make_shared<legacy::ReadOnlyContainerStore>());
    database.SetDatabaseName(kDatabaseName);
    database.SetDatabaseFileName(arguments[0]);
    // Checked before the password is asked for, so a mistyped file name costs no prompt.
    if (!database.Exists()) {
        err << "edbdump: file \"" << arguments[0] << "\" does not exist.\n";
        return 1;
    }
    std::string typed = readPassword();
    try {
        // A password the code page cannot hold opens nothing; the error names the character.
        std::string password = utf8ToAnsi(typed);
        wipeSecret(typed);
        database.SetPassword(password);
        wipeSecret(password);
        database.Open();
        database.SetPassword("");
        if (arguments.size() == 1) {
            listFiles(database, out);
        } else {
            dumpTable(arguments[1], out);
        }
        database.Close();
    } catch (const std::exception& error) {
        // Needed again here because utf8ToAnsi may throw before the wipe above is reached.
        wipeSecret(typed);
        // Pushes out the records already printed, so that they come before the error message when
        // both streams go to the same place.
        out.flush();
        err << "edbdump: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace korvane::edbdump
