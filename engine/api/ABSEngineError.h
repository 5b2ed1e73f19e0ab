#pragma once

#include "platform/os/Exception.h"

#include <string>

namespace korvane::engine {

// An error of a record operation of a dataset: "Database Engine Error # <code> <text>".
// Codes -1 to -13 have fixed texts; -8 carries the caller's text (a constraint error's
// whole message).
class EABSEngineError : public Exception {
public:
    EABSEngineError(int errorCode, const std::string& errorText);
    explicit EABSEngineError(int errorCode);
    int ErrorCode() const { return errorCode_; }
    const std::string& ErrorText() const { return errorText_; }

    // The fixed text of a code; empty for -8 and unknown codes.
    static std::string TextOf(int errorCode);

private:
    int errorCode_;
    std::string errorText_;
};

namespace engineError {
constexpr int AddRecord = -1;
constexpr int UpdateRecord = -2;
constexpr int DeleteRecord = -3;
constexpr int UpdateModified = -4;
constexpr int DeleteModified = -5;
constexpr int UpdateDeleted = -6;
constexpr int DeleteDeleted = -7;
constexpr int Wrapped = -8;
constexpr int RecordLocked = -12;
constexpr int TableLocked = -13;
} // namespace engineError

} // namespace korvane::engine
