#include "tools/kvsql/PasswordInput.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace korvane::kvsql {

std::string readPassword(const char* variable, const char* prompt) {
    if (const char* value = std::getenv(variable))
        return value;
    if (!isatty(STDIN_FILENO))
        return {};
    std::cerr << prompt << std::flush;
    termios saved{};
    bool echoOff = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (echoOff) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    std::string password;
    std::getline(std::cin, password);
    if (echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << '\n';
    return password;
}

} // namespace korvane::kvsql
