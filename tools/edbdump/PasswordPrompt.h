#pragma once

#include "platform/os/Secret.h"

namespace korvane::edbdump {

// The password from KORVANE_PASSWORD; otherwise asked on the terminal without echo, or read
// as one line from standard input when that is not a terminal.
SecretString readPassword();

} // namespace korvane::edbdump
