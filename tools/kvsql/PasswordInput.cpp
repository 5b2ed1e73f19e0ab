/*
 * Gets a password from the environment or a hidden prompt; piped input is left alone, since kvsql
 * reads its statements from there.
 */
#include "tools/kvsql/PasswordInput.h"

#include "tools/common/HiddenLine.h"

#include <cstdlib>
#include <unistd.h>

namespace korvane::kvsql {

std::string readPassword(const char* variable, const char* prompt) {
    if (const char* value = std::getenv(variable))
        return value;
    if (!isatty(STDIN_FILENO))
        return {};
    return tools::readHiddenLine(prompt);
}

} // namespace korvane::kvsql
