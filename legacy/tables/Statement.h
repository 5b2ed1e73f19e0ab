#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::legacy {

// The statements legacy queries run: an UPDATE of every record of a table, and an INSERT
// of one record, both with literal values:
//   UPDATE table SET field = value {, field = value}
//   INSERT INTO table [(field {, field})] VALUES (value {, value})
// where a value is a quoted string ('' stands for a quote), a number or NULL. Names and
// values come out as 8-bit code-page text; a NULL value is empty.
struct Statement {
    enum class Kind { Update, Insert };
    Kind kind = Kind::Update;
    std::string table;
    std::vector<std::string> fields; // empty for an INSERT without a field list
    std::vector<std::optional<std::string>> values;
};

// Parses UTF-8 statement text; throws "TLegacyQuery.ExecSQL - ..." on anything else.
Statement parseStatement(const std::string& sql);

} // namespace korvane::legacy
