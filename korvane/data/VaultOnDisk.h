#pragma once

#include <string>
#include <string_view>

namespace korvane {

// What keeps the file the vault's name stands for now (another program may have replaced or
// rewritten it) from opening under password: empty when it opens and passes the integrity
// check, else what to tell the user. The check reads a private copy: the file itself may
// still be written by the program that put it there.
std::string problemOfVault(const std::string& path, std::string_view password);

} // namespace korvane
