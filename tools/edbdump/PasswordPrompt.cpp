/*
 * Takes the password from the first source that applies, so a set variable leaves standard input
 * unread.
 */
#include "tools/edbdump/PasswordPrompt.h"

#include "tools/common/HiddenLine.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
#include <utility>

namespace korvane::edbdump {

SecretString readPassword() {
    // A variable set to an empty string still counts and gives an empty password.
    if (const char* fromEnvironment = std::getenv("KORVANE_PASSWORD")) {
        return SecretString(fromEnvironment);
    }
    if (isatty(STDIN_FILENO)) {
        return SecretString(tools::readHiddenLine("Password: "));
    }
    std::string password;
    std::getline(std::cin, password);
    return SecretString(std::move(password));
}

} // namespace korvane::edbdump
