#pragma once

#include "engine/sql/Expression.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::engine::sql {

// The statements the parser produces. Table, column and index names are kept as written;
// the executor matches them without case.

// One entry of a select list: "*" or "t.*" (allFields, tableName the qualifier), a column
// (fieldName and tableName as qualifier, expression a ColumnRef), or any other expression
// (isExpression). expression is set for every item but "*". pseudonym is the name after AS,
// empty when none was given.
struct TABSSelectListItem {
    std::string tableName;
    bool allFields = false;
    std::string fieldName;
    bool isExpression = false;
    Expression expression;
    std::string pseudonym;
};

struct TableReference {
    std::string tableName;
    std::string alias; // empty when none
};

// An ORDER BY item: a column by name (columnNumber 0) or by its 1-based number.
struct TABSSortSpecification {
    std::string tableName;
    std::string columnName;
    int columnNumber = 0;
    bool descending = false;
};

struct TABSSQLSelect {
    std::vector<TABSSelectListItem> selectList;
    std::vector<TableReference> from;
    std::optional<Expression> where;
    std::vector<TABSSortSpecification> orderBy;
};

struct Assignment {
    std::string column;
    Expression value;
};

struct TABSSQLUpdate {
    std::string tableName;
    std::vector<Assignment> assignments;
    std::optional<Expression> where;
};

// columns is empty when the statement names none: the values go to the table's columns in
// their order.
struct TABSSQLInsert {
    std::string tableName;
    std::vector<std::string> columns;
    std::vector<Expression> values;
};

struct TABSSQLDelete {
    std::string tableName;
    std::optional<Expression> where;
};

enum class ColumnType {
    String, // CHAR, VARCHAR, STRING with a size in characters
    SmallInt,
    Integer,
    LargeInt,
    AutoInc,
    Double,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,
    Blob,
};

struct ColumnDefinition {
    std::string name;
    ColumnType type = ColumnType::String;
    int size = 0; // 0 when the type was written without one
    bool notNull = false;
    bool unique = false;
};

// primaryKey lists the key's columns, whether declared at a column or as a table element.
struct TABSSQLCreateTable {
    std::string tableName;
    std::vector<ColumnDefinition> columns;
    std::vector<std::string> primaryKey;
};

struct IndexColumn {
    std::string name;
    bool descending = false;
};

struct TABSSQLCreateIndex {
    bool unique = false;
    std::string indexName;
    std::string tableName;
    std::vector<IndexColumn> columns;
};

// Columns added or dropped, in the order written; a dropped column has only its name.
struct TABSSQLAlterTable {
    enum Kind { AddColumn, DropColumn };
    struct Action {
        Kind kind = AddColumn;
        ColumnDefinition column;
    };
    std::string tableName;
    std::vector<Action> actions;
};

struct TABSSQLDropTable {
    std::string tableName;
};

struct TABSSQLDropIndex {
    std::string tableName;
    std::string indexName;
};

struct TABSSQLRenameTable {
    std::string tableName;
    std::string newName;
};

struct TABSSQLTruncateTable {
    std::string tableName;
};

struct TABSSQLTransaction {
    enum Kind { Start, Commit, Rollback } kind;
};

using Statement =
    std::variant<TABSSQLSelect, TABSSQLUpdate, TABSSQLInsert, TABSSQLDelete, TABSSQLCreateTable,
                 TABSSQLCreateIndex, TABSSQLAlterTable, TABSSQLDropTable, TABSSQLDropIndex,
                 TABSSQLRenameTable, TABSSQLTruncateTable, TABSSQLTransaction>;

} // namespace korvane::engine::sql
