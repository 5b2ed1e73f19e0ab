#pragma once

#include "engine/sql/ColumnScope.h"
#include "engine/sql/Expression.h"
#include "engine/sql/SqlTable.h"

#include <map>
#include <unordered_map>

namespace korvane::engine::sql {

enum class Truth { False, True, Unknown };

bool isAggregate(TABSDataOperator op);

// Evaluates expressions over rows of a scope.
//
// Comparison rules: a column compared with a string constant or a bound parameter uses
// two-valued logic, in which a null column value is lower than any value and two nulls are
// equal; every other comparison is three-valued and unknown when a side is null. A constant
// marked for prefix matching compares only as many characters as it has. Strings compare by
// the collation, case-sensitively unless the evaluator ignores case (a filter option) or a side
// is under UPPER or LOWER.
class Evaluator {
public:
    enum class MissingColumn { SearchCondition, Field };

    explicit Evaluator(const ColumnScope& scope, bool caseInsensitive = false)
        : scope_(scope), caseInsensitive_(caseInsensitive) {}

    // Resolves every column the expression names, raising 30144 (SearchCondition) or the
    // field-not-found error for one the scope lacks.
    void bind(const Expression& expression, MissingColumn onMissing);
    // Values of aggregate nodes, computed by the caller over a group of rows.
    void setAggregateValue(const Expression* node, Value value) { aggregates_[node] = value; }

    Value value(const Expression& expression, const SqlRow& row) const;
    Truth truth(const Expression& expression, const SqlRow& row) const;
    bool isTrue(const Expression& expression, const SqlRow& row) const {
        return truth(expression, row) == Truth::True;
    }
    // The position of a bound column.
    int position(const ColumnRef& column) const;

private:
    Value operation(const Operation& operation, const Expression& node, const SqlRow& row) const;
    Truth comparison(const Operation& operation, const SqlRow& row) const;
    // The expression's value as a condition: null is unknown, anything but a boolean an error.
    Truth truthOfValue(const Expression& expression, const SqlRow& row) const;
    // AND (decisive False) or OR (decisive True) of two operands in three-valued logic: the
    // right one is not evaluated once the left one decides.
    Truth junction(const std::vector<Expression>& operands, const SqlRow& row,
                   Truth decisive) const;

    const ColumnScope& scope_;
    bool caseInsensitive_;
    std::unordered_map<const ColumnRef*, int> positions_;
    std::map<const Expression*, Value> aggregates_;
};

} // namespace korvane::engine::sql
