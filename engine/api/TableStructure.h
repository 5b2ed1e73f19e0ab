#pragma once

// Creating, dropping, renaming and copying tables of a connected database. Each call
// commits on its own, holding the file for the change, and is refused inside a transaction.

#include "engine/api/ABSDatabase.h"
#include "engine/storage/TableDefinitions.h"

#include <string>

namespace korvane::engine {

// Creates a table from definitions; object ids, root pages and the constraints' ids are
// made anew, so definitions read from another table may be passed as they are. Names are
// ANSI. Native error 30395 when the name is taken.
void createTable(TABSDatabase& database, const std::string& name, TABSTableDefinitions definitions);
// Dropping and renaming need the table unused (native error 20228).
// Frees the table's records and indexes and removes it from the catalogue.
void dropTable(TABSDatabase& database, const std::string& name);
void renameTable(TABSDatabase& database, const std::string& name, const std::string& newName);

// Inserts every record of `from` into `to` in one commit of `target`: fields matched by name
// (without case), fields `from` lacks left null.
void copyRows(TABSTableData& from, TABSDatabase& target, TABSTableData& to);

} // namespace korvane::engine
