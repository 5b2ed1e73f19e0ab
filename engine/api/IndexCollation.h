#pragma once

namespace korvane::engine {

class TABSDatabase;

// Text indexes are ordered by the collation of the locale in force when their entries were
// written. Opened under another locale (a vault moved to another machine, a changed language
// setting) their order no longer agrees with the comparisons that search them: sites are not
// found, duplicates slip past the key checks and the integrity check fails.

// Whether every index with a text column is in order under the collation in force.
bool TextIndexesInOrder(TABSDatabase& database);
// Raises "possible data corruption" naming the first text index out of order that does not
// hold exactly one entry with its key per record: its order is not the collation's doing,
// and a rebuild would hide the damage. Read only.
void RequireTextIndexesWhole(TABSDatabase& database);
// Rebuilds every index with a text column in one commit. The database must be connected and
// writable, with no transaction open.
void RebuildTextIndexes(TABSDatabase& database);

} // namespace korvane::engine
