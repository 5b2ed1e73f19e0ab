/*
 * Turns an errno value into the text that error messages quote.
 */
#include "Exception.h"

#include <cstring>

namespace korvane {

std::string systemErrorMessage(int errorCode) {
    return std::strerror(errorCode);
}

} // namespace korvane
