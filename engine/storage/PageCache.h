#pragma once

#include "engine/storage/Page.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::engine {

// Committed pages in plain form, shared by every session of one file, least recently
// used dropped first. Pages held here are never changed: sessions work on copies.
class PageCache {
public:
    // min(1000, free memory / 65536) pages.
    static size_t defaultCapacity();
    explicit PageCache(size_t capacity = defaultCapacity());

    PagePtr find(int32_t pageNo);
    void put(PagePtr page);
    void erase(int32_t pageNo);
    void clear();
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    // The last page dropped that nobody else held, for the next page read to reuse; null when
    // there is none.
    PagePtr takeSpare() { return std::move(spare_); }

private:
    // Every page read asks here, most of them more than once per lookup: the entries and
    // their order live in two small arrays (a slot per page, an open-addressed table of
    // slots by page number), not in nodes spread over the heap.
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Entry {
        PagePtr page;
        uint32_t newer = kNone; // the entries in order of use, most recent first
        uint32_t older = kNone;
    };

    size_t home(int32_t pageNo) const;
    // Where pageNo's slot is in the table, or the empty place where it would go.
    size_t place(int32_t pageNo) const;
    void removeAt(size_t place);
    void unlink(uint32_t slot);
    void makeNewest(uint32_t slot);
    void keepIfUnheld(PagePtr dropped);

    size_t capacity_;
    std::vector<Entry> entries_; // at most capacity_ slots
    std::vector<uint32_t> freeSlots_;
    struct Place {
        int32_t pageNo;
        uint32_t slot; // kNone where empty
    };
    std::vector<Place> table_; // slots by page number, linear probing
    size_t mask_;
    uint32_t newest_ = kNone;
    uint32_t oldest_ = kNone;
    size_t size_ = 0;
    PagePtr spare_;
};

} // namespace korvane::engine
