#pragma once

#include "engine/sql/ResultRows.h"
#include "engine/sql/SqlTable.h"
#include "engine/sql/Statement.h"
#include "engine/sql/Value.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine::sql {

// A column of a query result. sourceTable and sourceColumn say where a plain column came from
// (empty for computed ones), so that ORDER BY can name it by its qualifier.
struct ResultColumn {
    std::string name;
    SqlType type = SqlType::String;
    int size = 0;
    std::string sourceTable; // table name of the FROM list
    std::string sourceAlias;
    std::string sourceColumn;
};

// The rows of a query, held in memory; text in the database's code page.
struct SqlResult {
    std::vector<ResultColumn> columns;
    ResultRows rows;
};

// How hard UPDATE and DELETE try: locking the table (tries and pause between them) and running
// the whole batch again after a row failed.
struct ExecutorOptions {
    int lockTries = 1125;
    std::chrono::milliseconds lockPause{80};
    int batchAttempts = 15;
};

struct StatementOutcome {
    std::optional<SqlResult> result; // set for SELECT
    int64_t rowsAffected = 0;
};

// Runs one parsed statement. String literals and parameter values are UTF-8, as the parser
// gives them.
StatementOutcome executeStatement(SqlCatalog& catalog, const Statement& statement,
                                  const ExecutorOptions& options = {});

// Runs every command of a text in order, each parsed only when the one before has run. The
// result is that of the last command; rowsAffected adds up all commands.
StatementOutcome runSql(SqlCatalog& catalog, const std::string& text, const ParamList& params,
                        const ExecutorOptions& options = {});

// The parts of the executor, one per kind of statement; statements here hold text in the
// database's code page.
SqlResult executeSelect(SqlCatalog& catalog, const TABSSQLSelect& select);
int64_t executeUpdate(SqlCatalog& catalog, const TABSSQLUpdate& update,
                      const ExecutorOptions& options);
int64_t executeInsert(SqlCatalog& catalog, const TABSSQLInsert& insert);
int64_t executeDelete(SqlCatalog& catalog, const TABSSQLDelete& remove,
                      const ExecutorOptions& options);

} // namespace korvane::engine::sql
