#pragma once

#include "engine/storage/Page.h"

#include <cstddef>
#include <list>
#include <unordered_map>

namespace korvane::engine {

// Committed pages in plain form, shared by every session of one file, least recently
// used dropped first. Pages held here are never changed: sessions work on copies.
class PageCache {
public:
    // min(1000, free memory / 65536) pages.
    static size_t defaultCapacity();
    explicit PageCache(size_t capacity = defaultCapacity()) : capacity_(capacity) {}

    PagePtr find(int32_t pageNo);
    void put(PagePtr page);
    void erase(int32_t pageNo);
    void clear();
    size_t size() const { return pages_.size(); }
    size_t capacity() const { return capacity_; }
    // The last page dropped that nobody else held, for the next page read to reuse; null when
    // there is none.
    PagePtr takeSpare() { return std::move(spare_); }

private:
    void keepIfUnheld(PagePtr dropped);

    size_t capacity_;
    std::list<PagePtr> order_; // most recently used first
    std::unordered_map<int32_t, std::list<PagePtr>::iterator> pages_;
    PagePtr spare_;
};

} // namespace korvane::engine
