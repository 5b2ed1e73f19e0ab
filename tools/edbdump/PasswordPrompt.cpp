/*
 * Finds the password for edbdump, trying the environment before standard input; a variable that is
 * set but empty still counts, and then nothing is asked.
 */
#include "tools/edbdump/PasswordPrompt.h"

#include "tools/common/HiddenLine.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace korvane::edbdump {

std::string readPassword() {
    if (const char* fromEnvironment = std::getenv("KORVANE_PASSWORD")) {
        return fromEnvironment;
    }
    if (isatty(STDIN_FILENO)) {
        return tools::readHiddenLine("Password: ");
    }
    std::string password;
    std::getline(std::cin, password);
    return password;
}

} // namespace korvane::edbdump
