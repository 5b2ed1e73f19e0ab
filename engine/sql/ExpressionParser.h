#pragma once

#include "engine/sql/Expression.h"
#include "engine/sql/Token.h"

namespace korvane::engine::sql {

// Reads one expression at the command's cursor and leaves the cursor after it. Conditions
// and values share one grammar; from loosest to tightest binding: OR, AND, NOT, the
// comparisons (= <> != < > <= >=, IS [NOT] NULL, [NOT] LIKE), + - ||, * /, unary minus,
// and the primaries: literals, parameters, [qualifier.]column, MAX MIN COUNT SUM AVG UPPER
// LOWER (argument), and a parenthesised expression.
Expression parseExpression(TSQLCommand& command);

} // namespace korvane::engine::sql
