#include "bench/SqliteSites.h"

#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace korvane::bench {
namespace {

// Finalizes a statement when its owner goes out of scope, also when an exception passes.
// sqlite3_close refuses a connection that still has unfinalized statements, so none may outlive
// the store.
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

const char* kInsert = "INSERT INTO Passwords VALUES (?, ?, ?, ?, ?, ?)";

// A null column comes back as an empty text, the reverse of what insert binds. The length is asked
// for after the text, so that it is the length of the converted text, and is passed on explicitly
// so that a zero byte does not cut the value short.
std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text)
        return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

} // namespace

SqliteSites::SqliteSites(const std::string& path, bool create, const SqliteSettings& settings) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0),
                        nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. The close is needed
        // here because a constructor that throws never reaches its destructor.
        std::string message = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw std::runtime_error("Cannot open " + path + ": " + message);
    }
    if (!settings.rawKey.empty())
        encipher(settings.rawKey);
    run("PRAGMA journal_mode=DELETE");
    run("PRAGMA synchronous=FULL");
    if (settings.exclusive)
        run("PRAGMA locking_mode=EXCLUSIVE");
    // A positive cache_size counts pages; SQLite would take a negative one as KiB.
    if (settings.cachePages > 0)
        run(("PRAGMA cache_size=" + std::to_string(settings.cachePages)).c_str());
    if (create) {
        // The page size can only be chosen this way while the database is empty, so it comes
        // before the first table.
        run("PRAGMA page_size=4096");
        run("CREATE TABLE Passwords (Site VARCHAR(255) PRIMARY KEY, UserName VARCHAR(40), "
            "Note VARCHAR(255), URL VARCHAR(255), Password VARCHAR(40), Category VARCHAR(2))");
        run("CREATE TABLE Categories (Label VARCHAR(25) UNIQUE, Code VARCHAR(2) UNIQUE)");
        run("INSERT INTO Categories (Code, Label) VALUES ('00', 'None')");
    }
}

SqliteSites::~SqliteSites() {
    sqlite3_close(db_);
}

void SqliteSites::encipher(const std::string& rawKey) {
    // The key first: nothing may read the file before it.
    run(("PRAGMA key = \"x'" + rawKey + "'\"").c_str());
    run("PRAGMA cipher = 'aes-128-cbc'");
    run("PRAGMA cipher_use_hmac = OFF");
    run("PRAGMA cipher_page_size = 4096");
    // A library that does not encipher ignores these pragmas; it must not pass for one that does.
    Statement version(prepare("PRAGMA cipher_version"));
    if (sqlite3_step(version.get()) != SQLITE_ROW)
        throw std::runtime_error("This SQLite does not encipher its files");
}

void SqliteSites::run(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text was allocated by SQLite: copy it, then release it with sqlite3_free before
        // throwing.
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string(sql) + ": " + message);
    }
}

// The caller owns the result and should put it in a Statement at once.
sqlite3_stmt* SqliteSites::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db_));
    return statement;
}

void SqliteSites::insert(sqlite3_stmt* statement, const SiteRow& row) {
    // An empty text is a null, as the engine's text fields store it.
    const std::string* values[] = {&row.Site, &row.UserName, &row.Note,
                                   &row.URL,  &row.Password, &row.Category};
    // Parameters count from 1: values[0], Site, goes to the first and values[5], Category, to the
    // sixth. SQLITE_STATIC makes no copy, so the row must stay unchanged until the step is done.
    // Every call binds all six again, so nothing of an earlier row is left.
    for (int i = 0; i < 6; ++i) {
        if (values[i]->empty())
            sqlite3_bind_null(statement, i + 1);
        else
            sqlite3_bind_text(statement, i + 1, values[i]->data(),
                              static_cast<int>(values[i]->size()), SQLITE_STATIC);
    }
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw std::runtime_error("Cannot insert " + row.Site + ": " + sqlite3_errmsg(db_));
    // Without the reset, binding the next row to this statement would fail.
    sqlite3_reset(statement);
}

// With no BEGIN, SQLite is in autocommit mode and each insert is a transaction of its own.
void SqliteSites::insertEachCommitted(const std::vector<SiteRow>& rows) {
    Statement statement(prepare(kInsert));
    for (const SiteRow& row : rows)
        insert(statement.get(), row);
}

void SqliteSites::insertInOneTransaction(const std::vector<SiteRow>& rows) {
    Statement statement(prepare(kInsert));
    run("BEGIN");
    for (const SiteRow& row : rows)
        insert(statement.get(), row);
    run("COMMIT");
}

std::size_t SqliteSites::findSites(const std::vector<std::string>& sites) {
    Statement statement(prepare("SELECT * FROM Passwords WHERE Site = ?"));
    std::size_t found = 0;
    for (const std::string& site : sites) {
        sqlite3_bind_text(statement.get(), 1, site.data(), static_cast<int>(site.size()),
                          SQLITE_STATIC);
        // Column 1 is UserName (columns count from 0, unlike parameters). A row whose user name is
        // null has 0 bytes there and is not counted.
        if (sqlite3_step(statement.get()) == SQLITE_ROW &&
            sqlite3_column_bytes(statement.get(), 1) > 0)
            ++found;
        sqlite3_reset(statement.get());
    }
    return found;
}

std::size_t SqliteSites::readAllInSiteOrder() {
    Statement statement(prepare("Select * from Passwords\n  order by site"));
    std::size_t bytes = 0;
    // Nulls add nothing: a row with Site "abc", UserName "xy" and four nulls adds 5.
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        for (int i = 0; i < 6; ++i)
            bytes += columnText(statement.get(), i).size();
    return bytes;
}

std::string SqliteSites::firstSite() {
    Statement statement(prepare("SELECT * FROM Passwords ORDER BY Site LIMIT 1"));
    // An empty table gives an empty string.
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return {};
    return columnText(statement.get(), 0);
}

} // namespace korvane::bench
