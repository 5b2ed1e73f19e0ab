/*
 * Runs edbdump on the process's arguments and standard streams; the lambda keeps a copy of the
 * password out here so that it can be wiped after the run.
 */
#include "platform/os/Secret.h"
#include "tools/edbdump/EdbDump.h"
#include "tools/edbdump/PasswordPrompt.h"

#include <algorithm>
#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string password;
    int result = korvane::edbdump::runEdbDump(
        arguments,
        [&password] {
            password = korvane::edbdump::readPassword();
            return password;
        },
        std::cout, std::cerr);
    korvane::wipeSecret(password);
    return result;
}
