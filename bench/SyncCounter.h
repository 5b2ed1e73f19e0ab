#pragma once

namespace korvane::bench {

// Every fsync and fdatasync of the program, counted, whoever makes them: the engine linked in
// and SQLite's shared library alike. A program counts them by having SyncCounter.cpp among
// its own sources and exporting the two names (korvane_count_syncs in CMakeLists.txt): its
// definitions then come before the C library's. A sync of a file named "*-journal" that
// starts with something (not one zeroed as its commit ends) starts a durable commit; a sync
// of a folder makes names durable.
struct SyncCounts {
    long syncs = 0;
    long journalSyncs = 0;
    long folderSyncs = 0;
};
SyncCounts syncCounts();
void resetSyncCounts();

} // namespace korvane::bench
