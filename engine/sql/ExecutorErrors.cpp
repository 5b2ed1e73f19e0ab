#include "engine/sql/ExecutorErrors.h"

#include "engine/errors/NativeErrors.h"

namespace korvane::engine::sql {

void throwFieldNotFound(const std::string& name) {
    raise<nativeError::FieldNotFound>(name.c_str());
}

void throwSearchConditionNotApplicable() {
    raise<nativeError::SearchConditionNotApplicable>();
}

void throwOrderByColumnNotFound(const std::string& name) {
    raise<nativeError::OrderByColumnNotFound>(name.c_str());
}

void throwIncompatibleTypes(const std::string& a, const std::string& b) {
    raise<nativeError::IncompatibleTypes>(a.c_str(), b.c_str());
}

void throwCannotCompareFields(const std::string& a, const std::string& b,
                              const std::string& reason) {
    raise<nativeError::CannotCompareFields>(a.c_str(), b.c_str(), reason.c_str());
}

void throwTableLocked() {
    raise<nativeError::TableLocked>();
}

void throwParameterValueUndefined(const std::string& field, const std::string& type) {
    raise<nativeError::ParameterValueUndefined>(field.c_str(), type.c_str());
}

void throwValueCountMismatch(std::size_t values, std::size_t columns) {
    raise<nativeError::ValueCountMismatch>(values, columns);
}

void throwCannotConvert(const std::string& text, const std::string& field) {
    raise<nativeError::CannotConvertValue>(text.c_str(), field.c_str());
}

} // namespace korvane::engine::sql
