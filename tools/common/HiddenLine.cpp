/*
 * Reads a line with terminal echo switched off by a scope guard, so the old terminal settings come
 * back however the read ends, an exception included.
 */
#include "tools/common/HiddenLine.h"

#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace korvane::tools {

namespace {

// Turns terminal echo off for its lifetime.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // Stays false when stdin is no terminal or the change is refused; the destructor then
            // has nothing to restore.
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

} // namespace

std::string readHiddenLine(const char* prompt) {
    std::cerr << prompt << std::flush;
    std::string line;
    {
        EchoOff quiet;
        std::getline(std::cin, line);
    }
    // The user's Enter was not echoed either, so the line break is written here.
    std::cerr << '\n';
    return line;
}

} // namespace korvane::tools
