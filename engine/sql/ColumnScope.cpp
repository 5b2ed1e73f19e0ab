/*
 * Maps column names to positions in the combined row and back. add gives each table the next free
 * range, which find, tableOf and column rely on.
 */
#include "engine/sql/ColumnScope.h"

#include "platform/os/Collation.h"

namespace korvane::engine::sql {

bool sameName(const std::string& a, const std::string& b) {
    return compareTextIgnoringAsciiCase(a, b) == 0;
}

void ColumnScope::add(std::string name, std::string alias, std::vector<SqlColumn> columns) {
    int count = static_cast<int>(columns.size());
    // Counted before the move below empties the vector. Tables of 3 and 2 columns get offsets 0
    // and 3, and width_ ends at 5.
    tables_.push_back({std::move(name), std::move(alias), std::move(columns), width_});
    width_ += count;
}

int ColumnScope::find(const ColumnRef& column) const {
    for (const ScopeTable& table : tables_) {
        if (!column.qualifier.empty() && !sameName(column.qualifier, table.alias) &&
            !sameName(column.qualifier, table.name))
            continue;
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (sameName(table.columns[i].name, column.column))
                return table.offset + static_cast<int>(i);
        }
    }
    return -1;
}

int ColumnScope::tableOf(int position) const {
    // Searches backwards for the last table starting at or before the position: with offsets 0 and
    // 3, position 4 is in table 1.
    for (std::size_t i = tables_.size(); i-- > 0;) {
        if (position >= tables_[i].offset)
            return static_cast<int>(i);
    }
    return -1;
}

const SqlColumn& ColumnScope::column(int position) const {
    // Needs a valid position, such as find returns on success; -1 must be handled first.
    const ScopeTable& table = tables_[tableOf(position)];
    return table.columns[position - table.offset];
}

std::string ColumnScope::qualifiedName(int position) const {
    const ScopeTable& table = tables_[tableOf(position)];
    return (table.alias.empty() ? table.name : table.alias) + "." + column(position).name;
}

} // namespace korvane::engine::sql
