#include "engine/storage/PageCache.h"

#include <algorithm>
#include <bit>
#include <unistd.h>
#include <utility>

namespace korvane::engine {

// The default cache holds one page per 64 KiB of free memory, at most this many.
constexpr size_t kMostCachedPages = 1000;

size_t PageCache::defaultCapacity() {
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMostCachedPages;
    size_t fromMemory = static_cast<size_t>(pages) * static_cast<size_t>(pageSize) / 65536;
    return std::clamp<size_t>(fromMemory, 1, kMostCachedPages);
}

// The table is at most half full, so a search meets an empty place soon.
PageCache::PageCache(size_t capacity)
    : capacity_(capacity),
      table_(std::bit_ceil(std::max<size_t>(2 * capacity, 8)), Place{0, kNone}),
      mask_(table_.size() - 1) {}

size_t PageCache::home(int32_t pageNo) const {
    // Times an odd number (2^32 over the golden ratio): the low bits of neighbouring page
    // numbers stay distinct, spread.
    constexpr uint32_t kSpread = 2654435769u;
    const uint32_t spread = static_cast<uint32_t>(pageNo) * kSpread;
    return spread & mask_;
}

size_t PageCache::place(int32_t pageNo) const {
    size_t at = home(pageNo);
    while (table_[at].slot != kNone && table_[at].pageNo != pageNo)
        at = (at + 1) & mask_;
    return at;
}

// Empties a place of the table and moves back the entries after it that would no longer be
// found past the gap.
void PageCache::removeAt(size_t gap) {
    for (size_t at = (gap + 1) & mask_; table_[at].slot != kNone; at = (at + 1) & mask_) {
        // Stays unless its home lies cyclically in (gap, at].
        if (((at - home(table_[at].pageNo)) & mask_) >= ((at - gap) & mask_)) {
            table_[gap] = table_[at];
            gap = at;
        }
    }
    table_[gap].slot = kNone;
}

void PageCache::unlink(uint32_t slot) {
    Entry& entry = entries_[slot];
    (entry.newer == kNone ? newest_ : entries_[entry.newer].older) = entry.older;
    (entry.older == kNone ? oldest_ : entries_[entry.older].newer) = entry.newer;
}

void PageCache::makeNewest(uint32_t slot) {
    Entry& entry = entries_[slot];
    entry.newer = kNone;
    entry.older = newest_;
    (newest_ == kNone ? oldest_ : entries_[newest_].newer) = slot;
    newest_ = slot;
}

PagePtr PageCache::find(int32_t pageNo) {
    const uint32_t slot = table_[place(pageNo)].slot;
    if (slot == kNone)
        return nullptr;
    if (slot != newest_) {
        unlink(slot);
        makeNewest(slot);
    }
    return entries_[slot].page;
}

void PageCache::put(PagePtr page) {
    if (capacity_ == 0) {
        keepIfUnheld(std::move(page));
        return;
    }
    const size_t at = place(page->pageNo());
    if (const uint32_t slot = table_[at].slot; slot != kNone) {
        entries_[slot].page = std::move(page);
        unlink(slot);
        makeNewest(slot);
        return;
    }
    uint32_t slot;
    if (size_ >= capacity_) {
        // A full cache gives the least recently used page's slot to the new page.
        slot = oldest_;
        unlink(slot);
        removeAt(place(entries_[slot].page->pageNo()));
        keepIfUnheld(std::move(entries_[slot].page));
        --size_;
    } else if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    const int32_t pageNo = page->pageNo();
    entries_[slot].page = std::move(page);
    makeNewest(slot);
    // The eviction may have moved entries back: the place is looked up again.
    table_[place(pageNo)] = {pageNo, slot};
    ++size_;
}

// Only a page no one else points to can be reused: nothing can reach it again.
void PageCache::keepIfUnheld(PagePtr dropped) {
    if (dropped.use_count() == 1)
        spare_ = std::move(dropped);
}

void PageCache::erase(int32_t pageNo) {
    const size_t at = place(pageNo);
    const uint32_t slot = table_[at].slot;
    if (slot == kNone)
        return;
    removeAt(at);
    unlink(slot);
    entries_[slot].page.reset();
    freeSlots_.push_back(slot);
    --size_;
}

void PageCache::clear() {
    entries_.clear();
    freeSlots_.clear();
    std::fill(table_.begin(), table_.end(), Place{0, kNone});
    newest_ = oldest_ = kNone;
    size_ = 0;
}

} // namespace korvane::engine
