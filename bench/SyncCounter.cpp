/*
 * Counts the program's fsync calls by standing in for fsync at link time, then passes each one on
 * to the real function.
 */
#include "bench/SyncCounter.h"

#include <atomic>
#include <climits>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

std::atomic<long> allSyncs{0};
std::atomic<long> journalSyncs{0};

bool isJournal(int fd) {
    char path[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    constexpr std::string_view suffix = "-journal";
    // readlink returns -1 on failure and writes no terminating zero, so the signed comparison must
    // reject a failure before length is used for the view.
    return length >= static_cast<ssize_t>(suffix.size()) &&
           std::string_view(path, static_cast<size_t>(length)).ends_with(suffix);
}

} // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    ++allSyncs;
    if (isJournal(fd))
        ++journalSyncs;
    return __real_fsync(fd);
}

namespace korvane::bench {

SyncCounts syncCounts() {
    return {allSyncs.load(), journalSyncs.load()};
}

void resetSyncCounts() {
    allSyncs = 0;
    journalSyncs = 0;
}

} // namespace korvane::bench
