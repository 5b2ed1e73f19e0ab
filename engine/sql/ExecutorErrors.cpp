/*
 * Builds the executor's errors: each function joins its arguments into a message and throws it as
 * an EABSException with the matching native code. None of them returns, so a caller needs no
 * fallback path after the call.
 */
#include "engine/sql/ExecutorErrors.h"

#include "engine/errors/ABSException.h"

namespace korvane::engine::sql {

void throwFieldNotFound(const std::string& name) {
    throw EABSException(kFieldNotFound, "Field '" + name + "' not found");
}

void throwSearchConditionNotApplicable() {
    throw EABSException(kSearchConditionNotApplicable, "Search condition is not applicable");
}

void throwOrderByColumnNotFound(const std::string& name) {
    throw EABSException(kOrderByColumnNotFound,
                        "Column '" + name + "' from ORDER BY clause not found");
}

void throwIncompatibleTypes(const std::string& a, const std::string& b) {
    throw EABSException(kIncompatibleTypes,
                        "Cannot compare Incompatible DataTypes: '" + a + "' and '" + b + "'");
}

// The reason goes in unquoted at the end, so it can be a complete message of its own.
void throwCannotCompareFields(const std::string& a, const std::string& b,
                              const std::string& reason) {
    throw EABSException(kCannotCompareFields,
                        "Cannot compare values for fields: " + a + ", " + b + ". Error: " + reason);
}

void throwTableLocked() {
    throw EABSException(kTableLocked, "Table is locked");
}

// Unlike the field name, the type is written without quotes.
void throwParameterValueUndefined(const std::string& field, const std::string& type) {
    throw EABSException(kParameterValueUndefined,
                        "Parameter Value undefined (FieldName='" + field + "', Type=" + type + ")");
}

// The counts are given in the order values, then columns: 3 values for 2 columns read "Number of
// values (3) differs from the number of columns (2)".
void throwValueCountMismatch(std::size_t values, std::size_t columns) {
    throw EABSException(kValueCountMismatch, "Number of values (" + std::to_string(values) +
                                                 ") differs from the number of columns (" +
                                                 std::to_string(columns) + ")");
}

void throwCannotConvert(const std::string& text, const std::string& field) {
    throw EABSException(kCannotConvertValue,
                        "Cannot convert value '" + text + "' for field '" + field + "'");
}

} // namespace korvane::engine::sql
