#pragma once

#include "engine/sql/Evaluator.h"
#include "engine/sql/SqlTable.h"

#include <optional>
#include <vector>

namespace korvane::engine::sql {

// The top-level AND terms of a condition, in order.
std::vector<const Expression*> conjunctsOf(const std::optional<Expression>& condition);

struct FoundRow {
    RowId id;
    SqlRow row;
};

// The rows of one table that meet every condition, evaluated by an evaluator whose scope is that
// table alone (conditions bound). When a condition is an equality between a column and a
// string constant and an index begins with that column, the index supplies the candidates.
// Otherwise, when an order is asked for and an index gives it, the rows come in that order
// and `ordered` is set; else they come in natural order.
std::vector<FoundRow> findRows(SqlTable& table, const Evaluator& evaluator,
                               const std::vector<const Expression*>& conditions,
                               const std::vector<OrderColumn>& order = {}, bool* ordered = nullptr);

// A value as a column of the given type stores it; raises when it cannot be converted.
Value valueForColumn(const Value& value, const SqlColumn& column);

} // namespace korvane::engine::sql
