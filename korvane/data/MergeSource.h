#pragma once

#include "korvane/data/VaultMerge.h"
#include "platform/os/Secret.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane {

// Whether the two paths name one file of the machine: the vault is never merged with itself.
bool sameFile(const std::string& one, const std::string& other);

// The sites of another vault file, read through a private copy so that the file is never
// changed: under password, or, while the password is wrong, under the one askPassword gives;
// none when it gives none. Any other error raises.
std::optional<TVaultSites>
readOtherVault(const std::string& fileName, SecretString password,
               const std::function<std::optional<SecretString>()>& askPassword);

// What a merge from fileName keeps among the automatic copies in backupsFolder while it
// runs: the folder of the copy it reads from, or none (empty) for a file elsewhere.
std::string backupKeptForMerge(const std::string& fileName, const std::string& backupsFolder);

} // namespace korvane
