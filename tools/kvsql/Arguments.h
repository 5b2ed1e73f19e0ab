#pragma once

#include "engine/crypto/CryptoAlgorithm.h"
#include "tools/common/Options.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::kvsql {

// What the command line asks for. Passwords never come from it: see PasswordInput.h.
struct Arguments {
    enum class Mode { Run, Create, Check, Tables, Schema, ChangePassword, Reindex, Help, Version };
    Mode mode = Mode::Run;
    std::string database;
    std::optional<std::string> sql; // Run: the SQL given, else statements come from stdin
    engine::TABSCryptoAlgorithm cipher = engine::TABSCryptoAlgorithm::craRijndael_128;
    bool csv = false;
};

using tools::UsageError;

// Reads the arguments after the program name.
Arguments parseArguments(const std::vector<std::string>& args);

// The text of --help; --version prints tools::versionText.
std::string usageText();

} // namespace korvane::kvsql
