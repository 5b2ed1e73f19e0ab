#include "OutOfDumps.h"

#include "platform/os/Secret.h"

#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace korvane {

namespace {

std::size_t mappedSize(std::size_t size) {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// Released blocks kept, wiped, for the next request of their size: the page cache frees and
// takes a page image at every miss, and a mapping made and unmade each time costs three
// system calls and a flush of the processor's address cache. Beyond the bound they go back.
constexpr std::size_t kKeptBlocks = 4096;

struct KeptBlocks {
    std::mutex lock;
    std::unordered_map<std::size_t, std::vector<void*>> bySize;
    std::size_t count = 0;
};

// Never destroyed: page images may be released while static objects are torn down.
KeptBlocks& keptBlocks() {
    static KeptBlocks* blocks = new KeptBlocks;
    return *blocks;
}

void* takeKeptBlock(std::size_t mapped) {
    KeptBlocks& kept = keptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    auto found = kept.bySize.find(mapped);
    if (found == kept.bySize.end() || found->second.empty())
        return nullptr;
    void* data = found->second.back();
    found->second.pop_back();
    --kept.count;
    return data;
}

bool keepBlock(void* data, std::size_t mapped) {
    KeptBlocks& kept = keptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.count >= kKeptBlocks)
        return false;
    kept.bySize[mapped].push_back(data);
    ++kept.count;
    return true;
}

} // namespace

void* allocateOutOfDumps(std::size_t size) {
    const std::size_t mapped = mappedSize(size);
    if (void* data = takeKeptBlock(mapped))
        return data;
    void* data =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    // Best effort: a system that refuses still gets no core (see DumpGuard).
    ::madvise(data, mapped, MADV_DONTDUMP);
    return data;
}

void releaseOutOfDumps(void* data, std::size_t size) {
    const std::size_t mapped = mappedSize(size);
    // A kept block must carry nothing of its last holder; an unmapped one is gone.
    wipeBytes(data, mapped);
    if (!keepBlock(data, mapped))
        ::munmap(data, mapped);
}

} // namespace korvane
