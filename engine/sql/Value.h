#pragma once

#include "platform/os/Secret.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvane::engine::sql {

// A typed value as SQL text and query parameters carry it: null, text, integer, float or
// boolean. Text is UTF-8, like the SQL text itself; the executor converts it to the
// database's code page where it meets stored values.
using Value = std::variant<std::monostate, std::string, int64_t, double, bool>;

// Values may be deciphered passwords: whoever lets a row of them go wipes its text first.
inline void wipeValues(std::vector<Value>& values) {
    for (Value& value : values)
        if (auto* text = std::get_if<std::string>(&value))
            wipeSecret(*text);
}

inline bool isNull(const Value& value) {
    return std::holds_alternative<std::monostate>(value);
}

inline bool isNumber(const Value& value) {
    return std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value);
}

// A number's value as a float; the value must be a number.
inline double asDouble(const Value& value) {
    if (const auto* integer = std::get_if<int64_t>(&value))
        return static_cast<double>(*integer);
    return std::get<double>(value);
}

// A query parameter handed to the SQL processor: its name (matched without case) and its
// value. An untyped parameter of the query arrives as a null value.
struct Param {
    std::string name;
    Value value;
};

using ParamList = std::vector<Param>;

} // namespace korvane::engine::sql
