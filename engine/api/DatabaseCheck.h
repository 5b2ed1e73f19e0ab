#pragma once

#include <string>
#include <vector>

namespace korvane::engine {

class TABSDatabase;

// The whole check of a database file: its pages, maps and catalogue, and every table's
// records, record-page index and indexes. One line per problem; empty when sound.
// The database must be connected.
std::vector<std::string> CheckDatabase(TABSDatabase& database);

} // namespace korvane::engine
