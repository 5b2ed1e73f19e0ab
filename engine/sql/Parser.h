#pragma once

#include "engine/sql/Expression.h"
#include "engine/sql/Statement.h"
#include "engine/sql/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::engine::sql {

// Tokenises a whole SQL text, binding the parameters, and parses every command it holds, in
// order. A text without any command raises "Blank SQL command" (30145). To run each command
// before the next is parsed, use tokenize() and parseStatement() instead.
std::vector<Statement> parseSql(const std::string& text, const ParamList& params);

// Parses a dataset filter: one condition in the grammar of WHERE, without parameters.
// With partialCompare (unless the filter options turn it off), a string constant that ends
// in "*" and is compared with a column matches by prefix (Constant::prefixMatch). Returns
// nothing for a blank filter, which lets every row through.
std::optional<Expression> parseFilter(const std::string& text, bool partialCompare);

} // namespace korvane::engine::sql
