/*
 * Puts its own fsync and fdatasync in front of the C library's. A call first goes through count,
 * which sorts the descriptor into the atomic counters, and then to the real function, whose result
 * is returned. Counting comes first, so a sync that fails is counted too.
 */
#include "bench/SyncCounter.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <dlfcn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<long> allSyncs{0};
std::atomic<long> journalSyncs{0};
std::atomic<long> folderSyncs{0};

// A file named "*-journal" that starts with something: a journal written for a commit, not
// one being zeroed as its commit ends.
bool isWrittenJournal(int fd) {
    char path[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminator and gives -1 on failure; the signed comparison below turns -1
    // away before it can become a length.
    ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    constexpr std::string_view suffix = "-journal";
    if (length < static_cast<ssize_t>(suffix.size()) ||
        !std::string_view(path, static_cast<size_t>(length)).ends_with(suffix))
        return false;
    unsigned char start[16] = {};
    const ssize_t got = ::pread(fd, start, sizeof start, 0);
    // A failed pread gives -1, clamped to 0: the range is empty and the answer false.
    return std::any_of(start, start + std::max<ssize_t>(got, 0), [](unsigned char b) { return b; });
}

void count(int fd) {
    ++allSyncs;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))
        ++folderSyncs;
    else if (isWrittenJournal(fd))
        ++journalSyncs;
}

using Sync = int (*)(int);

// The C library's own function of that name.
Sync next(const char* name) {
    // RTLD_NEXT skips this definition, which would otherwise call itself without end.
    return reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    static const Sync real = next("fsync");
    count(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const Sync real = next("fdatasync");
    count(fd);
    return real(fd);
}

namespace korvane::bench {

SyncCounts syncCounts() {
    return {allSyncs.load(), journalSyncs.load(), folderSyncs.load()};
}

void resetSyncCounts() {
    allSyncs = 0;
    journalSyncs = 0;
    folderSyncs = 0;
}

} // namespace korvane::bench
