#pragma once

#include "engine/errors/ABSException.h"

#include <cstdint>
#include <string>

namespace korvane::engine::sql {

// "SQL token expected, but '<found>' found at line <l>, column <c>"
[[noreturn]] void throwTokenExpected(const std::string& found, int line, int column);
// "Unexpected end of SQL command found at line <l>, column <c>"
[[noreturn]] void throwUnexpectedEnd(int line, int column);
// "Object type keyword expected, but '<found>' found at line <l>, column <c>"
[[noreturn]] void throwObjectTypeExpected(const std::string& found, int line, int column);
// "SQL expression nested too deeply at line <l>, column <c>"
[[noreturn]] void throwNestedTooDeeply(int line, int column);
// "Invalid numeric symbol '<symbol>' at line <l>, column <c>"
[[noreturn]] void throwInvalidNumericSymbol(const std::string& symbol, int line, int column);
// "Value for parameter '<name>' not found"
[[noreturn]] void throwParameterNotFound(const std::string& name);
// "Blank SQL command"
[[noreturn]] void throwBlankCommand();

} // namespace korvane::engine::sql
