#pragma once

namespace korvane::bench {

// Every fsync of the program, counted; a program that uses this links with
// -Wl,--wrap=fsync. A sync of a file named "*-journal" starts a durable commit.
struct SyncCounts {
    long syncs = 0;
    long journalSyncs = 0;
};
SyncCounts syncCounts();
void resetSyncCounts();

} // namespace korvane::bench
