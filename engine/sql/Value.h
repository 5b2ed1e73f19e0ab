#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvane::engine::sql {

// A typed value as SQL text and query parameters carry it: null, text, integer, float or
// boolean. Text is UTF-8, like the SQL text itself; the executor converts it to the
// database's code page where it meets stored values.
using Value = std::variant<std::monostate, std::string, int64_t, double, bool>;

inline bool isNull(const Value& value) {
    return std::holds_alternative<std::monostate>(value);
}

// A query parameter handed to the SQL processor: its name (matched without case) and its
// value. An untyped parameter of the query arrives as a null value.
struct Param {
    std::string name;
    Value value;
};

using ParamList = std::vector<Param>;

} // namespace korvane::engine::sql
