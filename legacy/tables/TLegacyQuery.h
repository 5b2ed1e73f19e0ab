#pragma once

#include <string>

namespace korvane::legacy {

// A query component that runs one statement (see Statement.h) against the tables of a
// legacy database. Each statement is an ordinary update or insert of the table: orders stay
// sorted, unique keys are enforced, the files are written back.
class TLegacyQuery {
public:
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name) { databaseName_ = name; }
    const std::string& SessionName() const { return sessionName_; }
    void SetSessionName(const std::string& name) { sessionName_ = name; }
    // UTF-8 statement text.
    const std::string& SQL() const { return sql_; }
    void SetSQL(const std::string& sql) { sql_ = sql; }

    void ExecSQL();
    // Records the last statement changed.
    int RowsAffected() const { return rowsAffected_; }
    // Nothing stays open after a statement; kept for callers that close every query.
    void Close() {}

private:
    std::string databaseName_;
    std::string sessionName_ = "Default";
    std::string sql_;
    int rowsAffected_ = 0;
};

} // namespace korvane::legacy
