#pragma once

#include "platform/os/Exception.h"

#include <string>

namespace korvane::legacy {

// A failure of the legacy table layer. Its message begins with the class and operation
// that failed, as users of the previous generation saw it.
class ELegacyTableError : public Exception {
public:
    explicit ELegacyTableError(const std::string& message) : Exception(message) {}
};

// Raised while headers, definitions and index files are read and fewer bytes came back.
inline constexpr const char* kStreamReadError = "TAbstractFile.ReadBuffer - Stream read error";

} // namespace korvane::legacy
