#pragma once

#include <string>

namespace korvane::edbdump {

// The password from KORVANE_PASSWORD; otherwise asked on the terminal without echo, or read
// as one line from standard input when that is not a terminal.
std::string readPassword();

} // namespace korvane::edbdump
