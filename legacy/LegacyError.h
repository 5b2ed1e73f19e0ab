#pragma once

#include "platform/os/Exception.h"

namespace korvane::legacy {

// A failure of the legacy container or its cipher. The message begins with the class and
// operation that failed, as the table layer and the converter show it.
class ELegacyError : public Exception {
public:
    explicit ELegacyError(const std::string& message) : Exception(message) {}
};

} // namespace korvane::legacy
