#pragma once

#include "engine/api/ABSDatabase.h"
#include "engine/sql/SqlTable.h"

#include <set>
#include <string>

namespace korvane::engine {

// The SQL executor's view of a connected database: its tables through the table access of the
// engine interface, and the structural statements through the same operations the table
// component offers (so a primary key made by SQL is the constraint AddIndex makes).
//
// Row changes of a statement form one batch: a transaction of the database unless one is open
// already, in which case they join it. A table is locked by the statement that changes it
// against other statements on this database object; between processes the single-user mode
// of the file keeps other writers out.
class TABSDatabaseCatalog : public sql::SqlCatalog {
public:
    explicit TABSDatabaseCatalog(TABSDatabase& database) : database_(database) {}

    std::unique_ptr<sql::SqlTable> openTable(const std::string& name) override;
    void createTable(const sql::TABSSQLCreateTable& statement) override;
    void createIndex(const sql::TABSSQLCreateIndex& statement) override;
    void dropTable(const sql::TABSSQLDropTable& statement) override;
    void dropIndex(const sql::TABSSQLDropIndex& statement) override;
    void alterTable(const sql::TABSSQLAlterTable& statement) override;
    void renameTable(const sql::TABSSQLRenameTable& statement) override;
    void truncateTable(const sql::TABSSQLTruncateTable& statement) override;
    void transaction(sql::TABSSQLTransaction::Kind kind) override;

    // Names of the tables a running statement holds locked (upper case).
    std::set<std::string>& lockedTables() { return locked_; }

private:
    TABSDatabase& database_;
    std::set<std::string> locked_;
};

} // namespace korvane::engine
