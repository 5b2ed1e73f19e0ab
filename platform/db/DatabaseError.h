#pragma once

#include "platform/os/Exception.h"

#include <string>
#include <string_view>

namespace korvane::db {

// A broken precondition of a dataset, field, parameter list or database component: the
// operation needs another state, or names something that is not there.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const std::string& message) : Exception(message) {}
};

// The texts of EDatabaseError. "%s" stands for a name, "%d" for a number.
namespace errors {
inline constexpr const char* kClosedDataSet = "Cannot perform this operation on a closed dataset";
inline constexpr const char* kOpenDataSet = "Cannot perform this operation on an open dataset";
inline constexpr const char* kEmptyDataSet = "Cannot perform this operation on an empty dataset";
inline constexpr const char* kNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* kReadOnlyDataSet = "Cannot modify a read-only dataset";
inline constexpr const char* kFieldNotFound = "Field '%s' not found";
inline constexpr const char* kFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* kDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* kFieldIndexOutOfBounds = "List index out of bounds (%d)";
inline constexpr const char* kRecordNotFound = "Record not found";
inline constexpr const char* kParamNotFound = "Parameter '%s' not found";
inline constexpr const char* kIndexNotFound = "Index '%s' not found";
inline constexpr const char* kNoIndexForFields = "No index for fields '%s'";
inline constexpr const char* kDuplicateIndexName = "Duplicate index name '%s'";
inline constexpr const char* kNoActiveIndex = "No index currently active";
inline constexpr const char* kDatabaseNameMissing = "Database name missing";
inline constexpr const char* kDatabaseFileMissing = "Database file '%s' does not exist";
inline constexpr const char* kOpenDatabase = "Cannot perform this operation on an open database";
inline constexpr const char* kClosedDatabase = "Cannot perform this operation on a closed database";
inline constexpr const char* kCannotCreateDatabase = "Cannot create database";
inline constexpr const char* kDatabaseOpenError = "Database open error";
} // namespace errors

// The text with its first "%s" or "%d" replaced by argument.
std::string formatMessage(std::string_view pattern, std::string_view argument);

// Throws EDatabaseError with pattern, its placeholder filled with argument if it has one.
[[noreturn]] void raiseDatabaseError(std::string_view pattern, std::string_view argument = {});

} // namespace korvane::db
