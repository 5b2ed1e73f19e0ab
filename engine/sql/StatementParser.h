#pragma once

#include "engine/sql/Statement.h"
#include "engine/sql/Token.h"

namespace korvane::engine::sql {

// Parses one command into its statement, dispatching on the first token: SELECT (or "(" for a
// parenthesised query), INSERT, UPDATE, DELETE, CREATE [UNIQUE] INDEX, CREATE TABLE,
// ALTER TABLE, DROP TABLE, DROP INDEX, RENAME TABLE, TRUNCATE [TABLE], START TRANSACTION, COMMIT,
// ROLLBACK. The whole command must be consumed. Errors name line and column: 30153 for an
// unexpected token, 30154 for a command cut short, 30155 for an unknown object type after
// CREATE, ALTER or DROP.
Statement parseStatement(TSQLCommand& command);

} // namespace korvane::engine::sql
