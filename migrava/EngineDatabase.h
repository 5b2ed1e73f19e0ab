#pragma once

#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "migrava/CurrentDatabase.h"

#include <string>
#include <utility>
#include <vector>

namespace korvane::migrava {

// A table of the new database through the engine's table component, with persistent
// string fields in the order given.
class TEngineTable : public TCurrentTable {
public:
    TEngineTable(const std::string& databaseName, const std::string& tableName,
                 const std::vector<std::pair<std::string, int>>& fields);

    void CreateTable() override { Table.CreateTable(); }
    void AddIndex(const std::string& name, const std::string& fields, bool primary) override;
    void SetIndexFieldNames(const std::string& names) override { Table.SetIndexFieldNames(names); }
    void Open() override { Table.Open(); }
    void Close() override { Table.Close(); }
    void Insert() override { Table.Insert(); }
    void SetFieldAsString(int position, const std::string& text) override {
        Table.Fields()[position].SetAsString(text);
    }
    void Post() override { Table.Post(); }
    int RecordCount() override { return Table.RecordCount(); }

    engine::TABSTable Table;
};

// The new database file through the engine: database name "Data", exclusive, single user,
// silent, at most 500 connections, on the file system given.
class TEngineDatabase : public TCurrentDatabase {
public:
    explicit TEngineDatabase(FileSystem& fs = osFileSystem());

    void SetFileName(const std::string& path) override { Database.SetDatabaseFileName(path); }
    void SetPassword(std::string_view password) override { Database.SetPassword(password); }
    bool Exists() override { return Database.Exists(); }
    void Open() override { Database.Open(); }
    void Close() override { Database.Close(); }
    void CreateDatabase() override { Database.CreateDatabase(); }
    void ChangePassword(std::string_view password) override;
    void StartTransaction() override { Database.StartTransaction(); }
    void Commit() override { Database.Commit(); }
    void Rollback() override { Database.Rollback(); }
    bool TableExists(const std::string& name) override { return Database.TableExists(name); }
    std::vector<std::string> Check() override;
    void RenameTo(const std::string& path) override { Database.RenameDatabase(path); }
    void CopyTo(const std::string& path) override { Database.CopyDatabase(path); }
    void Delete() override;
    TCurrentTable& PasswordTbl() override { return ABSPasswordTbl; }
    TCurrentTable& CategoryTbl() override { return ABSCategoryTbl; }

    // Declared before the tables, so it is constructed first and destroyed last. Its database name
    // is set in the constructor body, after both tables have been given the same name.
    engine::TABSDatabase Database;
    TEngineTable ABSPasswordTbl;
    TEngineTable ABSCategoryTbl;
};

} // namespace korvane::migrava
