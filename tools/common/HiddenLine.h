#pragma once

#include <string>

namespace korvane::tools {

// Shows prompt on stderr and reads one line from the terminal on stdin without echoing it,
// for passwords. Echo comes back on, and the cursor goes to a new line, when it is read.
std::string readHiddenLine(const char* prompt);

} // namespace korvane::tools
