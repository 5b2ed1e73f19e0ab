#pragma once

#include "platform/os/Exception.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace korvane::engine {

// The engine's error: a text and a native error code, shown as
// "<text> - Native error: <five digits>".
class EABSException : public Exception {
public:
    EABSException(uint32_t nativeError, const std::string& text)
        : Exception(format(nativeError, text)), nativeError_(nativeError), text_(text) {}
    uint32_t NativeError() const { return nativeError_; }
    const std::string& Text() const { return text_; }

private:
    static std::string format(uint32_t code, const std::string& text) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%05u", code);
        return text + " - Native error: " + digits;
    }
    uint32_t nativeError_;
    std::string text_;
};

} // namespace korvane::engine
