#pragma once

#include <stdexcept>
#include <string>

namespace korvane {

// Root of every failure the system raises. Each layer derives its own classes from it so
// that the programs can show Message() in one place.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// An operating-system call failed. errorCode is the errno value behind it.
class EOSError : public Exception {
public:
    EOSError(const std::string& message, int errorCode)
        : Exception(message), errorCode_(errorCode) {}
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// The system's text for an errno value.
std::string systemErrorMessage(int errorCode);

} // namespace korvane
