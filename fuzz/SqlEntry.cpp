/*
 * Runs the input as SQL text on a fresh copy of a small database. The first call builds that
 * database and keeps its file image in memory; each call writes the image over the scratch file,
 * opens it and passes the text to run. The same helper fills the tables during the build. It finds
 * the database through the name FuzzSql, so a database of that name must be open before it is
 * called.
 */
#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSQuery.h"
#include "engine/api/ABSTable.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/ScratchFile.h"
#include "platform/db/Field.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace korvane::fuzz {
namespace {

using namespace engine;

void run(const std::string& sql) {
    TABSQuery query;
    query.SetDatabaseName("FuzzSql");
    query.SetSQLText(sql);
    // The first 16 characters decide how the text is run. "insert into T select ..." is cut to
    // "insert into T se" and goes to ExecSQL, while "  SELECT" is opened and read.
    std::string head = sql.substr(0, 16);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (head.find("select") == std::string::npos) {
        query.ExecSQL();
        return;
    }
    query.Open();
    size_t total = 0;
    // Each field adds at least 1, so rows of empty values also count towards the limit and a huge
    // join ends. The limit is tested between rows.
    for (query.First(); !query.Eof() && total < 1000000; query.Next())
        for (int i = 0; i < query.FieldCount(); ++i)
            total += query.Fields()[i].AsString().size() + 1;
    query.Close();
}

// The programs' two tables with a few rows, made once; every input starts from a copy.
const std::vector<uint8_t>& pristineDatabase(const std::string& path) {
    // Runs on the first call; later calls return the stored bytes and ignore path. The database is
    // closed before its file is read.
    static const std::vector<uint8_t> bytes = [&] {
        TABSDatabase database;
        database.SetDatabaseName("FuzzSql");
        database.SetDatabaseFileName(path);
        database.SetSilentMode(true);
        database.CreateDatabase();
        database.Open();
        for (const char* sql : kSchemaStatements)
            run(sql);
        for (const char* sql :
             {"insert into Categories (Code, Label) values ('00', 'None')",
              "insert into Categories (Code, Label) values ('01', 'Work')",
              "insert into Passwords (Site, UserName, Category) values ('mail', 'ann', '00')",
              "insert into Passwords (Site, Note, Category) values ('bank', 'pin', '01')"})
            run(sql);
        database.Close();
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    }();
    return bytes;
}

} // namespace

void fuzzSql(const uint8_t* data, size_t size) {
    static const std::string path = scratchPath("Sql.abs");
    // Must come before writeScratch, as the first call builds its database in the same file.
    const std::vector<uint8_t>& pristine = pristineDatabase(path);
    writeScratch(path, pristine.data(), pristine.size());
    TABSDatabase database;
    database.SetDatabaseName("FuzzSql");
    database.SetDatabaseFileName(path);
    database.SetSilentMode(true);
    try {
        database.Open();
        run(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
    }
    // Close has a try of its own, so it also runs after a failed open or statement.
    try {
        database.Close();
    } catch (const Exception&) {
    }
}

} // namespace korvane::fuzz
