#pragma once

#include "engine/sql/AstPrinter.h"
#include "engine/sql/Parser.h"

#include <string>
#include <string_view>

namespace korvane::engine::sql::test {

// Parses a text and prints its statements, one S-expression each, joined by "; ".
inline std::string parseAndPrint(const std::string& text, const ParamList& params = {}) {
    std::string printed;
    for (const Statement& statement : parseSql(text, params))
        printed += (printed.empty() ? "" : "; ") + toSExpression(statement);
    return printed;
}

// A test case's SQL text as a test name: the test runner lists names line by line and
// CMake splits them at ";", so other than plain characters become "_".
inline std::string caseLabel(const std::string& text) {
    std::string label;
    for (char c : text.substr(0, 60)) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     std::string_view(" ,.*=<>()'+-/:?!").find(c) != std::string_view::npos;
        label += plain ? c : '_';
    }
    return label.empty() ? "(empty text)" : label;
}

} // namespace korvane::engine::sql::test
