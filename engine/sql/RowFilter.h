#pragma once

#include "engine/sql/ColumnScope.h"
#include "engine/sql/Evaluator.h"
#include "engine/sql/Expression.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine::sql {

// A dataset filter over the rows of one table: the filter text parsed once with the WHERE
// grammar and its columns bound. Rows are in the database's code page. A blank text lets every
// row through. Raises the parser's errors for a bad text and 30144 for an unknown column.
class RowFilter {
public:
    RowFilter(const std::string& text, const std::vector<SqlColumn>& columns, bool caseInsensitive,
              bool partialCompare);
    RowFilter(const RowFilter&) = delete;
    RowFilter& operator=(const RowFilter&) = delete;

    bool matches(const SqlRow& row) const;

private:
    std::optional<Expression> condition_;
    ColumnScope scope_;
    std::unique_ptr<Evaluator> evaluator_;
};

} // namespace korvane::engine::sql
