// The plan of a SELECT: its WHERE terms shared out over the FROM tables and their joins, and
// its ORDER BY resolved against the result columns and, where it can be, the only table.
#include "engine/sql/Planner.h"

#include "engine/sql/ExecutorErrors.h"

#include <optional>
#include <set>

namespace korvane::engine::sql {

namespace {

void collectTables(const Expression& expression, const ColumnScope& scope,
                   const Evaluator& evaluator, std::set<int>& tables) {
    if (const auto* column = std::get_if<ColumnRef>(&expression.node)) {
        tables.insert(scope.tableOf(evaluator.position(*column)));
    } else if (const auto* operation = std::get_if<Operation>(&expression.node)) {
        for (const Expression& operand : operation->operands)
            collectTables(operand, scope, evaluator, tables);
    }
}

// An equality between a column of the tables joined before and a column of table `next`,
// the last of the two tables the term names.
std::optional<JoinKey> joinKeyOf(const Expression& term, const std::set<int>& tables,
                                 const ColumnScope& scope, const Evaluator& evaluator, int next) {
    const auto* operation = std::get_if<Operation>(&term.node);
    if (!operation || operation->op != doEQ || !tables.count(next) || *tables.rbegin() != next ||
        tables.size() != 2)
        return std::nullopt;
    const auto* a = std::get_if<ColumnRef>(&operation->operands[0].node);
    const auto* b = std::get_if<ColumnRef>(&operation->operands[1].node);
    if (!a || !b)
        return std::nullopt;
    int positionA = evaluator.position(*a), positionB = evaluator.position(*b);
    if (scope.tableOf(positionA) == next)
        std::swap(positionA, positionB);
    if (scope.tableOf(positionA) == next || scope.tableOf(positionB) != next)
        return std::nullopt;
    return JoinKey{positionA, positionB - scope.tables()[next].offset};
}

// A term goes to the last FROM table it names (the first when it names none): to that table's
// own rows when it names no other, else to the join that brings that table in, as a key when
// it is an equality of a column on each side.
std::vector<TableStep> tableSteps(const ColumnScope& scope, const Evaluator& evaluator,
                                  const std::vector<const Expression*>& where) {
    std::vector<TableStep> steps(scope.tables().size());
    for (const Expression* term : where) {
        std::set<int> tables;
        collectTables(*term, scope, evaluator, tables);
        if (tables.empty())
            tables.insert(0);
        int last = *tables.rbegin();
        TableStep& step = steps[static_cast<std::size_t>(last)];
        if (tables.size() == 1)
            step.own.push_back(term);
        else if (std::optional<JoinKey> key = joinKeyOf(*term, tables, scope, evaluator, last))
            step.keys.push_back(*key);
        else
            step.joined.push_back(term);
    }
    return steps;
}

int findOrderColumn(const TABSSortSpecification& sortItem,
                    const std::vector<ResultColumn>& columns) {
    if (sortItem.columnNumber > 0) {
        if (sortItem.columnNumber > static_cast<int>(columns.size()))
            throwOrderByColumnNotFound(std::to_string(sortItem.columnNumber));
        return sortItem.columnNumber - 1;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ResultColumn& column = columns[i];
        if (sortItem.tableName.empty()) {
            if (sameName(column.name, sortItem.columnName))
                return static_cast<int>(i);
        } else if ((sameName(sortItem.tableName, column.sourceAlias) ||
                    sameName(sortItem.tableName, column.sourceTable)) &&
                   (sameName(sortItem.columnName, column.sourceColumn) ||
                    sameName(sortItem.columnName, column.name))) {
            return static_cast<int>(i);
        }
    }
    throwOrderByColumnNotFound(sortItem.tableName.empty()
                                   ? sortItem.columnName
                                   : sortItem.tableName + "." + sortItem.columnName);
}

std::vector<SortColumn> tableSortOf(std::size_t tableCount, const SelectListShape& selectList,
                                    const std::vector<SortColumn>& sort) {
    if (tableCount != 1 || selectList.aggregates)
        return {};
    std::vector<SortColumn> tableSort;
    for (const SortColumn& column : sort) {
        int position = selectList.positions[static_cast<std::size_t>(column.column)];
        if (position < 0)
            return {};
        tableSort.push_back({position, column.descending});
    }
    return tableSort;
}

bool showsWholeRows(const ColumnScope& scope, const SelectListShape& selectList) {
    const std::vector<int>& positions = selectList.positions;
    if (positions.size() != static_cast<std::size_t>(scope.width()))
        return false;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i] != static_cast<int>(i))
            return false;
    return true;
}

} // namespace

SelectPlan planSelect(const TABSSQLSelect& select, const ColumnScope& scope,
                      const Evaluator& whereEvaluator, const std::vector<const Expression*>& where,
                      const SelectListShape& selectList) {
    SelectPlan plan;
    plan.tables = tableSteps(scope, whereEvaluator, where);
    for (const TABSSortSpecification& sortItem : select.orderBy)
        plan.sort.push_back({findOrderColumn(sortItem, selectList.columns), sortItem.descending});
    plan.tableSort = tableSortOf(scope.tables().size(), selectList, plan.sort);
    plan.wholeRows = showsWholeRows(scope, selectList);
    plan.storedRows = where.empty() && !plan.tableSort.empty() && plan.wholeRows;
    return plan;
}

} // namespace korvane::engine::sql
