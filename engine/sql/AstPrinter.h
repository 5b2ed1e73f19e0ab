#pragma once

#include "engine/sql/Expression.h"
#include "engine/sql/Statement.h"

#include <string>

namespace korvane::engine::sql {

// A compact, canonical S-expression of a tree, for tests and diagnostics:
//   "Select p.Site from Passwords p where p.Category = :Code order by 1 desc" with Code '05'
//   gives (select (p.Site) (from (Passwords p)) (where (= p.Category (param Code '05')))
//   (order-by (desc 1))).
// Strings print in single quotes (doubled inside), names as written (in brackets when they
// hold other than letters, digits, "_" and "$"), NULL, TRUE and FALSE in capitals.
std::string toSExpression(const Expression& expression);
std::string toSExpression(const Statement& statement);

} // namespace korvane::engine::sql
