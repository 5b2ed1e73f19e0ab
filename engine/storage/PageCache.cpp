#include "engine/storage/PageCache.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

namespace korvane::engine {

size_t PageCache::defaultCapacity() {
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 1000;
    size_t fromMemory = static_cast<size_t>(pages) * static_cast<size_t>(pageSize) / 65536;
    return std::clamp<size_t>(fromMemory, 1, 1000);
}

PagePtr PageCache::find(int32_t pageNo) {
    auto it = pages_.find(pageNo);
    if (it == pages_.end())
        return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return *it->second;
}

void PageCache::put(PagePtr page) {
    const int32_t pageNo = page->pageNo();
    if (auto it = pages_.find(pageNo); it != pages_.end()) {
        *it->second = std::move(page);
        order_.splice(order_.begin(), order_, it->second);
        return;
    }
    if (!order_.empty() && pages_.size() >= capacity_) {
        // A full cache hands the least recently used page's nodes to the new page: a scan
        // through a large file then allocates nothing here.
        auto node = pages_.extract(order_.back()->pageNo());
        order_.splice(order_.begin(), order_, std::prev(order_.end()));
        keepIfUnheld(std::exchange(order_.front(), std::move(page)));
        node.key() = pageNo;
        node.mapped() = order_.begin();
        pages_.insert(std::move(node));
        return;
    }
    order_.push_front(std::move(page));
    pages_[pageNo] = order_.begin();
    while (pages_.size() > capacity_) {
        pages_.erase(order_.back()->pageNo());
        keepIfUnheld(std::move(order_.back()));
        order_.pop_back();
    }
}

// Only a page no one else points to can be reused: nothing can reach it again.
void PageCache::keepIfUnheld(PagePtr dropped) {
    if (dropped.use_count() == 1)
        spare_ = std::move(dropped);
}

void PageCache::erase(int32_t pageNo) {
    auto it = pages_.find(pageNo);
    if (it == pages_.end())
        return;
    order_.erase(it->second);
    pages_.erase(it);
}

void PageCache::clear() {
    order_.clear();
    pages_.clear();
}

} // namespace korvane::engine
