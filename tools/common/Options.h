#pragma once

#include "platform/os/Exception.h"

#include <string>
#include <vector>

namespace korvane::tools {

// A command line that makes no sense; the message says why.
class UsageError : public Exception {
public:
    using Exception::Exception;
};

struct LongOption {
    const char* name; // without the leading "--"
    bool takesValue;
    int id;
};

struct GivenOption {
    int id;
    std::string value; // empty for an option without a value
};

struct ParsedOptions {
    std::vector<GivenOption> options; // in the order given
    std::vector<std::string> operands;
};

// Reads args (after the program's name) as GNU programs do, through getopt_long: options
// anywhere among the operands, any unique prefix of a name, "--name=value" or "--name
// value", "--" before operands that begin with "-", and "-" as an operand. Throws
// UsageError for an unknown or ambiguous option, and for a missing or unwanted value.
ParsedOptions parseOptions(const std::vector<std::string>& args,
                           const std::vector<LongOption>& options);

// What --version prints: "PROGRAM (Korvane) VERSION" and a line break.
std::string versionText(const std::string& program);

} // namespace korvane::tools
