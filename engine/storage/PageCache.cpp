#include "engine/storage/PageCache.h"

#include <algorithm>
#include <unistd.h>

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
    erase(page->pageNo());
    order_.push_front(std::move(page));
    pages_[order_.front()->pageNo()] = order_.begin();
    while (pages_.size() > capacity_) {
        pages_.erase(order_.back()->pageNo());
        order_.pop_back();
    }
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
