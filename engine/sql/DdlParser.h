#pragma once

#include "engine/sql/Statement.h"
#include "engine/sql/Token.h"

namespace korvane::engine::sql {

// Statements that change the schema, each read from its first keyword on:
//   CREATE TABLE name ( element {, element} )
//     element: column type [( size )] {NOT NULL | NULL | PRIMARY KEY | UNIQUE}
//            | PRIMARY KEY ( column {, column} )
//     type: CHAR VARCHAR STRING | SMALLINT | INTEGER INT | LARGEINT BIGINT | AUTOINC
//         | FLOAT REAL DOUBLE [PRECISION] | BOOLEAN LOGICAL | DATE | TIME
//         | DATETIME TIMESTAMP | MEMO | BLOB
//   CREATE [UNIQUE] INDEX name ON table ( column [ASC | DESC] {, ...} )
//   ALTER TABLE name action {, action}
//     action: ADD [COLUMN] column type [( size )] {NOT NULL | NULL | UNIQUE}
//           | DROP [COLUMN] column
//   DROP TABLE name;  DROP INDEX table.index;  DROP INDEX index ON table
//   RENAME [TABLE] name TO new-name;  TRUNCATE [TABLE] name
Statement parseCreate(TSQLCommand& command);
Statement parseDrop(TSQLCommand& command);
Statement parseAlter(TSQLCommand& command);
Statement parseRename(TSQLCommand& command);
Statement parseTruncate(TSQLCommand& command);

} // namespace korvane::engine::sql
