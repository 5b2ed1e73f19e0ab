#pragma once

#include "platform/os/Secret.h"
#include "tools/kvsql/Arguments.h"

#include <functional>
#include <istream>
#include <ostream>
#include <string>

namespace korvane::kvsql {

// Where the shell reads and writes, and how it learns passwords (asked only when needed).
struct ShellIO {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    std::function<SecretString()> password;
    std::function<SecretString()> newPassword;
    // On a terminal: prompt for each statement and go on after an error.
    bool prompt = false;
};

// Does what the arguments ask on the database and returns the exit status: 0 on success, 1 on
// an error (its message on err) or, for --check, when problems were found.
int runShell(const Arguments& args, ShellIO& io);

} // namespace korvane::kvsql
