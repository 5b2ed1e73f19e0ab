#include "OutOfDumps.h"

#include "platform/os/Secret.h"

#include <algorithm>
#include <cstdint>
#include <map>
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

// Blocks are cut from mappings of about this size, made in one system call, filled in at
// once and marked once: a large transaction holds tens of thousands of page images, and a
// mapping of its own for each (made, marked, faulted in page by page, unmade) cost a third
// of its time. Larger blocks get a mapping each.
constexpr std::size_t kSlabBytes = std::size_t{256} * 1024;
// Blocks released are kept, wiped, for the next request of their size: the page cache frees
// and takes a page image at every miss. A mapping whose blocks are all free goes back once
// more than this is kept free.
constexpr std::size_t kKeptBytes = std::size_t{16} * 1024 * 1024;
// The blocks released last go out first, while the processor's cache still holds them: a
// scan reads every page into a block the cache let go a moment before, and a cold block
// costs its whole size in memory traffic. Beyond these they go back to their mapping.
constexpr std::size_t kHotBlocks = 64;

struct Slab {
    std::uint8_t* base;
    std::size_t blockSize;
    std::size_t blocks;
    std::vector<std::uint8_t*> free;
};

struct Pool {
    std::mutex lock;
    // Every slab by its base address, to find the one a released block belongs to.
    std::map<std::uintptr_t, Slab> slabs;
    // Per block size, the slabs with a free block; new blocks come from the last one.
    std::unordered_map<std::size_t, std::vector<Slab*>> withRoom;
    // Per block size, the blocks released last, the last one at the back.
    std::unordered_map<std::size_t, std::vector<void*>> hot;
    std::size_t freeBytes = 0;

    Slab& mapSlab(std::size_t blockSize) {
        const std::size_t blocks = std::max<std::size_t>(1, kSlabBytes / blockSize);
        const std::size_t bytes = blocks * blockSize;
        void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        // Best effort: a system that refuses still gets no core (see DumpGuard).
        ::madvise(data, bytes, MADV_DONTDUMP);
        auto* base = static_cast<std::uint8_t*>(data);
        Slab& slab = slabs[reinterpret_cast<std::uintptr_t>(base)];
        slab = Slab{base, blockSize, blocks, {}};
        slab.free.reserve(blocks);
        // Handed out from the start of the mapping on.
        for (std::size_t i = blocks; i-- > 0;)
            slab.free.push_back(base + i * blockSize);
        freeBytes += bytes;
        return slab;
    }

    void* take(std::size_t blockSize) {
        if (std::vector<void*>& recent = hot[blockSize]; !recent.empty()) {
            void* block = recent.back();
            recent.pop_back();
            return block;
        }
        std::vector<Slab*>& open = withRoom[blockSize];
        if (open.empty())
            open.push_back(&mapSlab(blockSize));
        Slab& slab = *open.back();
        std::uint8_t* block = slab.free.back();
        slab.free.pop_back();
        if (slab.free.empty())
            open.pop_back();
        freeBytes -= blockSize;
        return block;
    }

    void give(void* data, std::size_t blockSize) {
        if (std::vector<void*>& recent = hot[blockSize]; recent.size() < kHotBlocks) {
            recent.push_back(data);
            return;
        }
        const auto at = reinterpret_cast<std::uintptr_t>(data);
        auto found = slabs.upper_bound(at);
        // Only blocks this pool handed out come back.
        --found;
        Slab& slab = found->second;
        slab.free.push_back(static_cast<std::uint8_t*>(data));
        freeBytes += blockSize;
        std::vector<Slab*>& open = withRoom[blockSize];
        if (slab.free.size() == 1)
            open.push_back(&slab);
        if (slab.free.size() == slab.blocks && freeBytes > kKeptBytes) {
            open.erase(std::find(open.begin(), open.end(), &slab));
            const std::size_t bytes = slab.blocks * slab.blockSize;
            freeBytes -= bytes;
            ::munmap(slab.base, bytes);
            slabs.erase(found);
        }
    }
};

// Never destroyed: page images may be released while static objects are torn down.
Pool& pool() {
    static Pool* pool = new Pool;
    return *pool;
}

} // namespace

void* allocateOutOfDumps(std::size_t size) {
    Pool& all = pool();
    std::lock_guard<std::mutex> guard(all.lock);
    return all.take(mappedSize(size));
}

void releaseOutOfDumps(void* data, std::size_t size) {
    const std::size_t mapped = mappedSize(size);
    // A kept block must carry nothing of its last holder.
    wipeBytes(data, mapped);
    Pool& all = pool();
    std::lock_guard<std::mutex> guard(all.lock);
    all.give(data, mapped);
}

} // namespace korvane
