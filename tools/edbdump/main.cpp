/*
 * Hands the command line to runEdbDump with the password reader uncalled, and returns its exit
 * status.
 */
#include "tools/edbdump/EdbDump.h"
#include "tools/edbdump/PasswordPrompt.h"

#include <algorithm>
#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return korvane::edbdump::runEdbDump(arguments, korvane::edbdump::readPassword, std::cout,
                                        std::cerr);
}
