#include "bench/SyncCounter.h"

#include "bench/BenchFolder.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<long> allSyncs{0};
std::atomic<long> journalSyncs{0};

bool isJournal(int fd) {
    char path[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    constexpr std::string_view suffix = "-journal";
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
namespace {

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("one durable commit: ") + what);
}

} // namespace

SyncCounts syncCounts() {
    return {allSyncs.load(), journalSyncs.load()};
}

void resetSyncCounts() {
    allSyncs = 0;
    journalSyncs = 0;
}

double secondsOfOneDurableCommit(const std::string& folder, int times) {
    const std::string database = folder + "/commit.db";
    const std::string journal = database + "-journal";
    std::vector<char> page(4096, 'p');
    int db = ::open(database.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(db >= 0, "open");
    check(::pwrite(db, page.data(), page.size(), 0) == 4096 && ::fsync(db) == 0, "prepare");
    std::vector<double> seconds;
    for (int i = 0; i < times; ++i) {
        seconds.push_back(secondsOf([&] {
            int j = ::open(journal.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            check(j >= 0, "journal");
            check(::pwrite(j, page.data(), 428, 0) == 428, "journal head");
            check(::pwrite(j, page.data(), 4104, 428) == 4104, "journal page");
            check(::fsync(j) == 0 && ::close(j) == 0, "journal sync");
            check(::pwrite(db, page.data(), 76, 0) == 76, "header");
            check(::pwrite(db, page.data(), 4096, 0) == 4096, "page");
            check(::pwrite(db, page.data(), 76, 0) == 76, "header");
            check(::fsync(db) == 0, "database sync");
            check(::unlink(journal.c_str()) == 0, "unlink");
            int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            check(dir >= 0 && ::fsync(dir) == 0 && ::close(dir) == 0, "folder sync");
        }));
    }
    ::close(db);
    ::unlink(database.c_str());
    std::nth_element(seconds.begin(), seconds.begin() + times / 2, seconds.end());
    return seconds[static_cast<size_t>(times / 2)];
}

} // namespace korvane::bench
