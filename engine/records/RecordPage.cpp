#include "engine/records/RecordPage.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"
#include "engine/records/Bitmap.h"

#include <cstring>

namespace korvane::engine {

uint32_t slotsPerPage(uint32_t pageDataSize, uint32_t recordSize) {
    if (pageDataSize == 0 || recordSize == 0)
        return 0;
    // A slot costs its record plus one bitmap bit; the byte taken off covers rounding the bitmap
    // up. For 1001 data bytes and records of 100, 8000 / 801 gives 9 slots, which take 2 + 900
    // bytes.
    return static_cast<uint32_t>((8ull * (pageDataSize - 1)) / (8ull * recordSize + 1));
}

void recordTooLarge() {
    raise<nativeError::RecordTooLarge>();
}

void checkRecordFitsPage(uint32_t pageDataSize, uint32_t recordSize) {
    if (slotsPerPage(pageDataSize, recordSize) == 0)
        recordTooLarge();
}

RecordPage::RecordPage(PageStore& store, PagePtr page, uint32_t slotCount, uint32_t recordSize)
    : store_(&store), page_(std::move(page)), slotCount_(slotCount), recordSize_(recordSize) {}

uint8_t* RecordPage::writable() {
    // A shared page is replaced by the store's editable one, so a pointer from slot() must be
    // fetched again after a change.
    if (page_->isShared())
        page_ = store_->editPage(page_->pageNo(), PageType::TableRecord);
    page_->markDirty();
    return page_->writableData();
}

bool RecordPage::isOccupied(uint32_t s) const {
    return (bitmap()[s / 8] >> (s % 8)) & 1;
}

uint32_t RecordPage::occupiedCount() const {
    uint32_t n = 0;
    for (uint32_t s = 0; s < slotCount_; ++s)
        n += isOccupied(s);
    return n;
}

uint32_t RecordPage::lowestFreeSlot() const {
    for (uint32_t s = 0; s < slotCount_; ++s)
        if (!isOccupied(s))
            return s;
    return slotCount_;
}

int RecordPage::firstOccupiedFrom(int from) const {
    for (int s = from < 0 ? 0 : from; s < static_cast<int>(slotCount_); ++s)
        if (isOccupied(s))
            return s;
    return -1;
}

int RecordPage::lastOccupiedUpTo(int from) const {
    if (from >= static_cast<int>(slotCount_))
        from = static_cast<int>(slotCount_) - 1;
    for (int s = from; s >= 0; --s)
        if (isOccupied(s))
            return s;
    return -1;
}

uint32_t RecordPage::rankOf(uint32_t slot) const {
    uint32_t rank = 0;
    for (uint32_t s = 0; s < slot; ++s)
        rank += isOccupied(s);
    return rank;
}

int RecordPage::slotOfRank(uint32_t rank) const {
    for (uint32_t s = 0; s < slotCount_; ++s)
        if (isOccupied(s) && rank-- == 0)
            return static_cast<int>(s);
    return -1;
}

const uint8_t* RecordPage::slot(uint32_t s) const {
    return page_->data() + bitmapBytes(slotCount_) + size_t{s} * recordSize_;
}

void RecordPage::store(uint32_t s, const uint8_t* record) {
    if (s >= slotCount_)
        raise<nativeError::PageFull>();
    uint8_t* data = writable();
    std::memcpy(data + bitmapBytes(slotCount_) + size_t{s} * recordSize_, record, recordSize_);
    data[s / 8] |= static_cast<uint8_t>(1u << (s % 8));
}

void RecordPage::release(uint32_t s) {
    // Only the bit is cleared; the record's bytes stay in the slot. s must be below slotCount_,
    // which deleteRecord checks beforehand.
    writable()[s / 8] &= static_cast<uint8_t>(~(1u << (s % 8)));
}

} // namespace korvane::engine
