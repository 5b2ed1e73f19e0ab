/*
 * Turns the command line into Arguments and runs the shell on the standard streams, with its
 * result as exit status.
 */
#include "engine/api/IndexOrderMemo.h"
#include "tools/kvsql/Arguments.h"
#include "tools/kvsql/PasswordInput.h"
#include "tools/kvsql/Shell.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace korvane::kvsql;
    korvane::engine::useUserIndexOrderMemo();
    Arguments args;
    try {
        args = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << error.Message() << "\n\n" << usageText();
        // Status 2 keeps a usage error distinct from the 1 that runShell returns.
        return 2;
    }
    // Only standard input decides prompting, so a piped script gets none even when output is a
    // terminal.
    ShellIO io{std::cin,
               std::cout,
               std::cerr,
               [] { return readPassword("KORVANE_PASSWORD", "Password: "); },
               [] { return readPassword("KORVANE_NEW_PASSWORD", "New password: "); },
               isatty(STDIN_FILENO) != 0};
    return runShell(args, io);
}
