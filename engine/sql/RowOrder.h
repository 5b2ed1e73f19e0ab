#pragma once

// Rows put in ORDER BY order: rows of any order sorted, and rows an index gave nearly in order
// mended. Nulls come first, text by the collation with case; descending columns reversed.

#include "engine/sql/Planner.h"
#include "engine/sql/SqlTable.h"
#include "engine/sql/TableRows.h"

#include <cstdint>
#include <vector>

namespace korvane::engine::sql {

// Rows that tie keep the order they came in.
void sortRows(std::vector<SqlRow>& rows, const std::vector<SortColumn>& sort);

// Puts rows of one table in ORDER BY order, ties by record address, whatever order they came
// in.
void sortFoundRows(std::vector<FoundRow>& rows, const std::vector<SortColumn>& sort);

// Puts rows read through an index into ORDER BY order, ties in record address order. An index
// settles long texts on a prefix first, and a locale's order of a prefix can differ from that
// of the whole text, so a few rows may stand out of place: they are moved back by insertion,
// which costs one comparison a row when none is. False when more rows are out of place than
// that is worth; the rows are then still all there, in some order.
bool mendIndexOrder(std::vector<FoundRow>& rows, const std::vector<SortColumn>& sort);

// The same for stored rows, of which `order` holds the places.
bool mendStoredOrder(const StoredRows& stored, std::vector<uint32_t>& order,
                     const std::vector<SortColumn>& sort);

} // namespace korvane::engine::sql
