#pragma once

#include "platform/os/FileSystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::engine {

class TABSDatabase;

// The whole check of a database file: its pages, maps and catalogue, and every table's
// records, record-page index and indexes. One line per problem; empty when sound.
// The database must be connected.
std::vector<std::string> CheckDatabase(TABSDatabase& database);
// The same for a file by name and password (UTF-8): opened read-only, checked, closed.
// Errors opening it (wrong password, no database) are raised.
std::vector<std::string> CheckDatabaseFile(const std::string& fileName, std::string_view password,
                                           FileSystem& fs = osFileSystem());

} // namespace korvane::engine
