#pragma once

#include "engine/sql/AstPrinter.h"
#include "engine/sql/Parser.h"

#include <string>

namespace korvane::engine::sql::test {

// Parses a text and prints its statements, one S-expression each, joined by "; ".
inline std::string parseAndPrint(const std::string& text, const ParamList& params = {}) {
    std::string printed;
    for (const Statement& statement : parseSql(text, params))
        printed += (printed.empty() ? "" : "; ") + toSExpression(statement);
    return printed;
}

} // namespace korvane::engine::sql::test
