#pragma once

#include "platform/os/Secret.h"

namespace korvane::kvsql {

// The password from the environment variable `variable` when it is set, else from a prompt on
// the terminal with echo off; empty (no password) when neither is available.
SecretString readPassword(const char* variable, const char* prompt);

} // namespace korvane::kvsql
