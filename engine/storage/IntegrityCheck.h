#pragma once

#include "engine/storage/DatabaseFile.h"
#include "engine/storage/TableListFile.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane::engine {

// Checks an open file's pages against its maps and catalogue and returns one line per
// problem found (empty when the file is sound):
// - the header is complete and the file holds every page it counts;
// - every page of every internal file reachable from the system directory and the table
//   list has its PFS bit, the chain's page type, passes its checksum, belongs to one
//   chain only, and each chain has the length its stored size needs;
// - every page carries a page signature; no page of the storage layer's own types is
//   marked in use without belonging to a chain; no page in use is marked freed; free pages
//   are empty or marked freed;
// - no two tables share a name; LastObjectID is at least every table's identifier;
// - every extent's EAM code agrees with the PFS bits; no PFS bit marks a page beyond the
//   file; LastUsedPageNo is the highest page in use.
// Pages of records, BLOBs and indexes are left to the layers that own them: given a
// tableCheck, it is called for every table to list the table's own pages and add its
// problems; those pages are then checked like the rest (PFS bit, checksum, one owner), and
// a page of those types that no table lists is reported.
using TableContentsCheck =
    std::function<void(PageStore& store, const TABSTableListItem& table,
                       std::vector<int32_t>& tablePages, std::vector<std::string>& problems)>;
std::vector<std::string> CheckIntegrity(TABSDatabaseFile& file,
                                        const TableContentsCheck& tableCheck = {});

} // namespace korvane::engine
