#pragma once

#include <string>

namespace korvane::bench {

// Every fsync of the program, counted; a program that uses this links with
// -Wl,--wrap=fsync. A sync of a file named "*-journal" starts a durable commit.
struct SyncCounts {
    long syncs = 0;
    long journalSyncs = 0;
};
SyncCounts syncCounts();
void resetSyncCounts();

// The median time of one durable commit of a single page, done as the engine commits:
// rollback journal written and synced, page and header written and synced, journal
// removed and its folder synced. Measured with plain files in folder.
double secondsOfOneDurableCommit(const std::string& folder, int times = 31);

} // namespace korvane::bench
