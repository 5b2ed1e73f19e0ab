/*
 * Compares two typed values and renders a value or its type as text. Values of different kinds are
 * not converted to each other, except that integers and floats compare as numbers; other mixed
 * pairs raise an error.
 */
#include "engine/sql/ValueCompare.h"

#include "engine/sql/ExecutorErrors.h"
#include "platform/os/Collation.h"

#include <cstdio>

namespace korvane::engine::sql {

namespace {

template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::string typeName(const Value& value) {
    // The names follow the order of the alternatives in Value, as do the case numbers in
    // valueText; reordering the variant means changing both.
    static const char* const kNames[] = {"Null", "String", "Integer", "Float", "Boolean"};
    return kNames[value.index()];
}

int compareValues(const Value& a, const Value& b, bool caseInsensitive) {
    if (const auto* textA = std::get_if<std::string>(&a)) {
        if (const auto* textB = std::get_if<std::string>(&b))
            return compareAnsiText(*textA, *textB, caseInsensitive);
    } else if (isNumber(a) && isNumber(b)) {
        // Two integers are compared as integers because a double cannot tell all of them apart
        // above 2^53: 9007199254740993 would equal 9007199254740992.
        if (std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b))
            return threeWay(std::get<int64_t>(a), std::get<int64_t>(b));
        return threeWay(asDouble(a), asDouble(b));
    } else if (std::holds_alternative<bool>(a) && std::holds_alternative<bool>(b)) {
        return threeWay(std::get<bool>(a), std::get<bool>(b));
    }
    throwIncompatibleTypes(typeName(a), typeName(b));
}

std::string valueText(const Value& value) {
    switch (value.index()) {
    case 1:
        return std::get<std::string>(value);
    case 2:
        return std::to_string(std::get<int64_t>(value));
    case 3: {
        char text[32];
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3.
        std::snprintf(text, sizeof text, "%.15g", std::get<double>(value));
        return text;
    }
    case 4:
        return std::get<bool>(value) ? "True" : "False";
    default:
        return {};
    }
}

} // namespace korvane::engine::sql
