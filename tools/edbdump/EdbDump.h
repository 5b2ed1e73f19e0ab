#pragma once

#include "platform/os/Secret.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace korvane::edbdump {

// edbdump FILE.edb          lists the container's inner files and their sizes, one
//                           "name<TAB>size" line each;
// edbdump FILE.edb TABLE    prints a header line of field names, then one line per record in
//                           the order the records are stored, fields separated by tabs,
//                           NULL as an empty field.
// Text is UTF-8. Backslash, tab, line feed and carriage return inside a value are written as
// \\, \t, \n and \r so that every record stays on one line.
// --help and --version print their text on out. arguments excludes the program name. readPassword
// is asked once, only when the arguments are valid; it gives UTF-8 text. Errors go to err with the
// legacy layer's message; the result is the process exit code: 0, 1 for a failure, 2 for bad
// arguments.
int runEdbDump(const std::vector<std::string>& arguments,
               const std::function<SecretString()>& readPassword, std::ostream& out,
               std::ostream& err);

} // namespace korvane::edbdump
