/*
 * Decides whether a record passes the table's filter text, on top of the checks of the base class.
 * The text is compiled on first use, kept while rows are tested, and dropped by
 * cursorFilterChanged.
 */
#include "engine/api/ABSTable.h"
#include "engine/api/SqlRowValues.h"
#include "engine/sql/RowFilter.h"

namespace korvane::engine {

bool TABSTable::recordMatchesFilter(const db::RecordBuffer& buffer) {
    if (Filter().find_first_not_of(" \t\r\n") == std::string::npos || !table_)
        return TDataSet::recordMatchesFilter(buffer);
    if (!filter_ || filterTable_ != table_.get()) {
        filter_ = std::make_unique<sql::RowFilter>(
            Filter(), sqlColumns(table_->Layout()),
            FilterOptions().Contains(db::TFilterOption::foCaseInsensitive),
            !FilterOptions().Contains(db::TFilterOption::foNoPartialCompare));
        // Kept only to recognise a change of table; the pointer is never dereferenced here.
        filterTable_ = table_.get();
    }
    return filter_->matches(sqlRowFromValues(sqlColumns(table_->Layout()), buffer)) &&
           TDataSet::recordMatchesFilter(buffer);
}

void TABSTable::cursorFilterChanged() {
    filter_.reset();
    filterTable_ = nullptr;
}

} // namespace korvane::engine
