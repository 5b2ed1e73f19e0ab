/*
 * Builds the exceptions for record operations: the one-argument constructor looks up the fixed
 * text by code and delegates to the two-argument one, which composes the message, so -12 gives
 * "Database Engine Error # -12 Record is locked".
 */
#include "engine/api/ABSEngineError.h"

#include <array>

namespace korvane::engine {

std::string EABSEngineError::TextOf(int errorCode) {
    static const std::array<const char*, 13> texts = {
        "Error adding record",
        "Error updating record",
        "Error deleting record",
        "Error updating record - record was modified by other process",
        "Error deleting record - record was modified by other process",
        "Error updating record - record was deleted by other process",
        "Error deleting record - record was deleted by other process",
        "",
        "Cannot update record in temporary mode",
        "Cannot delete record in temporary mode",
        "Cannot cancel operation in temporary mode",
        "Record is locked",
        "Table is locked",
    };
    // Valid codes run from -1, stored at index 0, to -13 at index 12, so the order of the table is
    // part of its meaning. Testing the range first also keeps the lowest int from being negated
    // below.
    if (errorCode > -1 || errorCode < -static_cast<int>(texts.size()))
        return {};
    return texts[static_cast<size_t>(-errorCode - 1)];
}

EABSEngineError::EABSEngineError(int errorCode, const std::string& errorText)
    : Exception("Database Engine Error # " + std::to_string(errorCode) + " " + errorText),
      errorCode_(errorCode), errorText_(errorText) {}

EABSEngineError::EABSEngineError(int errorCode) : EABSEngineError(errorCode, TextOf(errorCode)) {}

} // namespace korvane::engine
