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

private:
    size_t capacity_;
    std::list<PagePtr> order_; // most recently used first
    std::unordered_map<int32_t, std::list<PagePtr>::iterator> pages_;
};

} // namespace korvane::engine
