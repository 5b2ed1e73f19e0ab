#pragma once

#include "engine/sql/Expression.h"
#include "engine/sql/SqlTable.h"

#include <string>
#include <vector>

namespace korvane::engine::sql {

// One table of a scope: its columns occupy positions offset .. offset + columns.size() - 1 of
// the combined row.
struct ScopeTable {
    std::string name;
    std::string alias; // empty when none
    std::vector<SqlColumn> columns;
    int offset = 0;
};

// The tables whose columns an expression may name, laid side by side in one combined row, in
// the order of the FROM list.
class ColumnScope {
public:
    void add(std::string name, std::string alias, std::vector<SqlColumn> columns);

    // The column's position in the combined row, or -1. A qualifier matches a table's alias
    // or its name; an unqualified name is looked up in every table, first one first.
    int find(const ColumnRef& column) const;
    // The table that holds a position.
    int tableOf(int position) const;
    const SqlColumn& column(int position) const;
    // "alias.column" (or "table.column") for messages.
    std::string qualifiedName(int position) const;
    const std::vector<ScopeTable>& tables() const { return tables_; }
    int width() const { return width_; }

private:
    std::vector<ScopeTable> tables_;
    int width_ = 0;
};

bool sameName(const std::string& a, const std::string& b);

} // namespace korvane::engine::sql
