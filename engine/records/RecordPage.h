#pragma once

#include "engine/storage/Page.h"

#include <cstdint>

namespace korvane::engine {

// Slots per record page: floor((dataSize - 1) / (recordSize + 1/8)), so that the
// occupancy bitmap (one bit per slot) and the slots fit the page data. 0 means the record
// is too large for the page.
uint32_t slotsPerPage(uint32_t pageDataSize, uint32_t recordSize);

// Refuses a record size that leaves no room for one slot (native error 20174).
void checkRecordFitsPage(uint32_t pageDataSize, uint32_t recordSize);
// Native error 20174.
[[noreturn]] void recordTooLarge();
// No page holds more data than this.
constexpr uint32_t kMaxRecordSize = 65535;

// Data area of a record page (page type 10):
//   ceil(M / 8) bytes  occupancy bitmap, bit s set = slot s holds a record (LSB first)
//   M x recordSize     slots
class RecordPage {
public:
    // Reads the page as the store handed it out; takes the session's own copy from the store
    // at the first change.
    RecordPage(PageStore& store, PagePtr page, uint32_t slotCount, uint32_t recordSize);

    int32_t pageNo() const { return page_->pageNo(); }
    uint32_t slotCount() const { return slotCount_; }
    bool isOccupied(uint32_t slot) const;
    uint32_t occupiedCount() const;
    // Lowest free slot, or slotCount() when the page is full.
    uint32_t lowestFreeSlot() const;
    // First occupied slot at or after `from` / at or before `from`; -1 if none.
    int firstOccupiedFrom(int from) const;
    int lastOccupiedUpTo(int from) const;
    // Rank of an occupied slot among the occupied slots before it.
    uint32_t rankOf(uint32_t slot) const;
    // The occupied slot of that rank; -1 if there are fewer records.
    int slotOfRank(uint32_t rank) const;

    const uint8_t* slot(uint32_t s) const;
    // Copies the record into the slot and marks it occupied.
    void store(uint32_t s, const uint8_t* record);
    void release(uint32_t s);

private:
    const uint8_t* bitmap() const { return page_->data(); }
    uint8_t* writable();

    PageStore* store_;
    PagePtr page_;
    uint32_t slotCount_;
    uint32_t recordSize_;
};

} // namespace korvane::engine
