#pragma once

#include "engine/sql/Value.h"

#include <string>

namespace korvane::engine::sql {

// The type's name in messages: "Null", "String", "Integer", "Float", "Boolean".
std::string typeName(const Value& value);

// Compares two values that are not null: text by the locale collation on the code-page bytes
// (ignoring case when asked), numbers by value, booleans false before true. Raises 30044 for
// values of types that cannot be compared.
int compareValues(const Value& a, const Value& b, bool caseInsensitive);

// A value's text: numbers in their shortest decimal form, booleans as "True"/"False", empty for
// null.
std::string valueText(const Value& value);

} // namespace korvane::engine::sql
