/*
 * Prompts only when standard input is a terminal, so SQL piped into the shell is not taken for a
 * password.
 */
#include "tools/kvsql/PasswordInput.h"

#include "tools/common/HiddenLine.h"

#include <cstdlib>
#include <unistd.h>

namespace korvane::kvsql {

SecretString readPassword(const char* variable, const char* prompt) {
    if (const char* value = std::getenv(variable))
        return SecretString(value);
    if (!isatty(STDIN_FILENO))
        return {};
    return SecretString(tools::readHiddenLine(prompt));
}

} // namespace korvane::kvsql
