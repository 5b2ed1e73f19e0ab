#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::migrava {

// One table of the new database as the conversion drives it; its columns are the site or
// category record's fields, in the order of the legacy table of the same kind.
class TCurrentTable {
public:
    virtual ~TCurrentTable() = default;
    // Creates the table in the open database with its columns.
    virtual void CreateTable() = 0;
    virtual void AddIndex(const std::string& name, const std::string& fields, bool primary) = 0;
    virtual void SetIndexFieldNames(const std::string& names) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Insert() = 0;
    // UTF-8 text into the field at that position of the row being inserted.
    virtual void SetFieldAsString(int position, const std::string& text) = 0;
    virtual void Post() = 0;
    // Rows of the open table.
    virtual int RecordCount() = 0;
};

// The new database file: exclusive, single user, silent (a wrong password makes Open fail).
class TCurrentDatabase {
public:
    virtual ~TCurrentDatabase() = default;
    virtual void SetFileName(const std::string& path) = 0;
    // UTF-8 text.
    virtual void SetPassword(std::string_view password) = 0;
    virtual bool Exists() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // A new, empty file under the password, replacing a file of that name.
    virtual void CreateDatabase() = 0;
    // Rebuilds the closed file under the password with the database's cipher setting.
    virtual void ChangePassword(std::string_view password) = 0;
    // Changes between these are written to the file in one durable commit.
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Of the open database.
    virtual bool TableExists(const std::string& name) = 0;
    // The whole check of the open database: one line per problem, none when sound.
    virtual std::vector<std::string> Check() = 0;
    // The closed file moved durably to path (replacing a file there); the name follows it.
    virtual void RenameTo(const std::string& path) = 0;
    // A synced copy of the closed file at path (replacing a file there); the name stays.
    virtual void CopyTo(const std::string& path) = 0;
    // Removes the closed file and whatever the engine left beside it, durably.
    virtual void Delete() = 0;

    // Columns Site, UserName, Note, URL, Password, Category.
    virtual TCurrentTable& PasswordTbl() = 0;
    // Columns Label, Code.
    virtual TCurrentTable& CategoryTbl() = 0;
};

} // namespace korvane::migrava
