#pragma once

// The plan of a SELECT, made once its columns are bound and before any row is read: which WHERE
// terms each FROM table answers by itself, which equalities join it to the tables before it,
// which terms are left for the joined rows, how ORDER BY names the result's columns, and
// whether the only table can give that order (or its stored rows be the result as they stand).

#include "engine/sql/ColumnScope.h"
#include "engine/sql/Evaluator.h"
#include "engine/sql/Executor.h"
#include "engine/sql/Statement.h"

#include <vector>

namespace korvane::engine::sql {

// An ORDER BY column: its position in the rows being ordered.
struct SortColumn {
    int column;
    bool descending;
};

// Join keys: positions in the rows joined so far and in the new table's rows.
struct JoinKey {
    int left;
    int right;
};

// One FROM table's part, in the order of the FROM list.
struct TableStep {
    std::vector<const Expression*> own;    // terms naming this table alone (no table: the first)
    std::vector<JoinKey> keys;             // equalities with the tables before; none: every pair
    std::vector<const Expression*> joined; // terms tested once this table is joined
};

// What the select list shows, as far as the plan needs it: per result column the position of
// the stored column it shows (-1 for an expression), and whether an aggregate makes one row.
struct SelectListShape {
    const std::vector<ResultColumn>& columns;
    const std::vector<int>& positions;
    bool aggregates;
};

struct SelectPlan {
    std::vector<TableStep> tables;
    std::vector<SortColumn> sort; // ORDER BY as positions in the result columns
    // The same as positions in the only table's rows, when every ORDER BY column shows one of
    // its stored columns and no aggregate makes one row of many: its rows are then ordered
    // before they are projected, which lets an index give the order. Else empty.
    std::vector<SortColumn> tableSort;
    // Every stored column once, in the order of the rows ("*" over the FROM tables): the rows
    // are the result as they stand.
    bool wholeRows = false;
    // No WHERE, whole rows and a table order: the only table's rows as one of its indexes
    // stores them may be the result, nothing made of them until they are read.
    bool storedRows = false;
};

// `where` are the WHERE terms, bound by `whereEvaluator` over `scope` (all FROM tables).
// Raises the ORDER BY column error for an ORDER BY item that names no result column.
SelectPlan planSelect(const TABSSQLSelect& select, const ColumnScope& scope,
                      const Evaluator& whereEvaluator, const std::vector<const Expression*>& where,
                      const SelectListShape& selectList);

} // namespace korvane::engine::sql
