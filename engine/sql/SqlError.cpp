/*
 * Turns SQL errors into engine exceptions: each function joins a fixed text with the details it is
 * given and throws EABSException under the matching native code. None of them returns, so a caller
 * needs no fallback after the call.
 */
#include "engine/sql/SqlError.h"

namespace korvane::engine::sql {

namespace {

std::string at(int line, int column) {
    return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

void throwTokenExpected(const std::string& found, int line, int column) {
    throw EABSException(kTokenExpected,
                        "SQL token expected, but '" + found + "' found" + at(line, column));
}

void throwUnexpectedEnd(int line, int column) {
    throw EABSException(kUnexpectedEnd, "Unexpected end of SQL command found" + at(line, column));
}

void throwObjectTypeExpected(const std::string& found, int line, int column) {
    throw EABSException(kObjectTypeExpected, "Object type keyword expected, but '" + found +
                                                 "' found" + at(line, column));
}

void throwNestedTooDeeply(int line, int column) {
    throw EABSException(kNestedTooDeeply, "SQL expression nested too deeply" + at(line, column));
}

void throwInvalidNumericSymbol(const std::string& symbol, int line, int column) {
    throw EABSException(kInvalidNumericSymbol,
                        "Invalid numeric symbol '" + symbol + "'" + at(line, column));
}

// Takes no line or column, so the parameter name is the only clue in the message.
void throwParameterNotFound(const std::string& name) {
    throw EABSException(kParameterNotFound, "Value for parameter '" + name + "' not found");
}

void throwBlankCommand() {
    throw EABSException(kBlankCommand, "Blank SQL command");
}

} // namespace korvane::engine::sql
