#pragma once

#include <cstdint>
#include <string>

namespace korvane::engine::sql {

// Native codes of the errors the executor raises.

// "Field '<name>' not found": a select-list, SET or INSERT column the table lacks.
[[noreturn]] void throwFieldNotFound(const std::string& name);
// "Search condition is not applicable"
[[noreturn]] void throwSearchConditionNotApplicable();
// "Column '<name>' from ORDER BY clause not found"
[[noreturn]] void throwOrderByColumnNotFound(const std::string& name);
// "Cannot compare Incompatible DataTypes: '<a>' and '<b>'"
[[noreturn]] void throwIncompatibleTypes(const std::string& a, const std::string& b);
// "Cannot compare values for fields: <a>, <b>. Error: <reason>"
[[noreturn]] void throwCannotCompareFields(const std::string& a, const std::string& b,
                                           const std::string& reason);
// "Table is locked"
[[noreturn]] void throwTableLocked();
// "Parameter Value undefined (FieldName='<field>', Type=<type>)"
[[noreturn]] void throwParameterValueUndefined(const std::string& field, const std::string& type);
// "Number of values (<v>) differs from the number of columns (<c>)"
[[noreturn]] void throwValueCountMismatch(std::size_t values, std::size_t columns);
// "Cannot convert value '<text>' for field '<field>'"
[[noreturn]] void throwCannotConvert(const std::string& text, const std::string& field);

} // namespace korvane::engine::sql
