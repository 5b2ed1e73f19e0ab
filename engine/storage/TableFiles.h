#pragma once

#include "engine/storage/DatabaseFile.h"
#include "engine/storage/TableCounters.h"
#include "engine/storage/TableDefinitions.h"
#include "engine/storage/TableListFile.h"

#include <functional>
#include <string>

namespace korvane::engine {

// A table at the page level: its catalogue entry and three internal files (locks area of
// MaxConnections x 12 bytes, definitions, counters). Each operation below runs under the
// tables lock and commits the session; an error cancels the session's page changes.

// Called between making a new table's files and writing its definitions, to create the
// record-page index and the indexes and set their root pages in the definitions.
using BuildTableContents =
    std::function<void(PageStore& store, int32_t tableId, TABSTableDefinitions& definitions)>;
// Called before a table's files are deleted, to free its records, BLOBs and indexes.
using DropTableContents = std::function<void(PageStore& store, const TABSTableListItem& table,
                                             const TABSTableDefinitions& definitions)>;

// Native errors: 20128 without fields, 30395 when the name is taken. Identifiers of -1 in
// the definitions (fields, indexes, constraints) get new object identifiers.
TABSTableListItem CreateTable(TABSDatabaseFile& file, StorageSession& session,
                              const std::string& name, TABSTableDefinitions definitions,
                              const BuildTableContents& build = {});
// Native error 30397 when the table is not listed.
void DeleteTable(TABSDatabaseFile& file, StorageSession& session, const std::string& name,
                 const DropTableContents& drop = {});
void RenameTable(TABSDatabaseFile& file, StorageSession& session, const std::string& name,
                 const std::string& newName);

// The catalogue entry; native error 10028 when the table is not listed.
TABSTableListItem FindTable(TABSDatabaseFile& file, PageStore& store, const std::string& name);
TABSTableDefinitions ReadTableDefinitions(PageStore& store, const TABSTableListItem& table);
void WriteTableDefinitions(PageStore& store, const TABSTableListItem& table,
                           const TABSTableDefinitions& definitions);
TABSTableCounters ReadTableCounters(PageStore& store, const TABSTableListItem& table);
void WriteTableCounters(PageStore& store, const TABSTableListItem& table,
                        const TABSTableCounters& counters);

} // namespace korvane::engine
