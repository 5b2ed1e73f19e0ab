#include "engine/records/RecordManager.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"

#include <algorithm>
#include <cstring>

namespace korvane::engine {

namespace {

// Runs in the constructor's initialiser list, so a record too large for a page is refused before
// the page index member is built.
uint32_t checkedSlots(PageStore& store, const TABSRecordLayout& layout) {
    checkRecordFitsPage(store.pageDataSize(), layout.recordSize());
    return engine::slotsPerPage(store.pageDataSize(), layout.recordSize());
}

[[noreturn]] void recordNotFound(int32_t pageNo, uint16_t count) {
    raise<nativeError::RecordNotFound>(pageNo, count);
}

} // namespace

TABSRecordManager::TABSRecordManager(PageStore& store, int32_t tableId,
                                     const TABSRecordLayout& layout, int32_t recordPageIndexRoot,
                                     TABSTableCounters& counters)
    : store_(store), tableId_(tableId), layout_(layout), slotsPerPage_(checkedSlots(store, layout)),
      pageIndex_(store, tableId, recordPageIndexRoot), counters_(counters) {}

int32_t TABSRecordManager::createRecordPageIndex(PageStore& store, int32_t tableId) {
    return TABSBTreeRecordPageIndex::create(store, tableId);
}

RecordPage TABSRecordManager::recordPage(int32_t pageNo) const {
    PagePtr page = store_.getPage(pageNo, PageType::TableRecord);
    // The owner is checked on each access, so a wrong entry in the index cannot make this table
    // read or change another table's records.
    if (page->objectId() != tableId_)
        raiseCorruption(pageNo, "record page of another object");
    return RecordPage(store_, std::move(page), slotsPerPage_, layout_.recordSize());
}

bool TABSRecordManager::addRecord(const uint8_t* record, TABSPageItemID& recordID) {
    // Refused before anything is written: the count could not hold one more.
    if (counters_.recordCount == INT32_MAX)
        raise(nativeError::CounterLimit, "Cannot add a record: the table holds %d records",
              counters_.recordCount);
    int32_t pageNo = pageIndex_.findPageWithFreeSlot(slotsPerPage_);
    bool newPage = pageNo < 0;
    if (newPage)
        pageNo = store_.addPage(PageType::TableRecord, tableId_)->pageNo();
    RecordPage page = recordPage(pageNo);
    uint32_t slot = page.lowestFreeSlot();
    // The index promised a free slot; a full page means its count is wrong.
    if (slot >= slotsPerPage_)
        raiseCorruption(pageNo, "record-page index count");
    page.store(slot, record);
    uint16_t count = static_cast<uint16_t>(page.occupiedCount());
    if (newPage)
        pageIndex_.addPage(pageNo, count);
    else
        pageIndex_.setCount(pageNo, count);
    ++counters_.recordCount;
    counters_.tableState = nextChangeState(counters_.tableState);
    recordID = {pageNo, static_cast<uint16_t>(slot)};
    return true;
}

bool TABSRecordManager::updateRecord(const uint8_t* record, TABSPageItemID recordID) {
    if (!pageIndex_.countOf(recordID.pageNo) || recordID.itemNo >= slotsPerPage_)
        return false;
    RecordPage page = recordPage(recordID.pageNo);
    if (!page.isOccupied(recordID.itemNo))
        return false;
    page.store(recordID.itemNo, record);
    counters_.tableState = nextChangeState(counters_.tableState);
    return true;
}

bool TABSRecordManager::deleteRecord(TABSPageItemID recordID) {
    if (!pageIndex_.countOf(recordID.pageNo) || recordID.itemNo >= slotsPerPage_)
        return false;
    RecordPage page = recordPage(recordID.pageNo);
    if (!page.isOccupied(recordID.itemNo))
        return false;
    page.release(recordID.itemNo);
    uint32_t left = page.occupiedCount();
    if (left == 0) {
        pageIndex_.removePage(recordID.pageNo);
        store_.removePage(recordID.pageNo);
    } else {
        pageIndex_.setCount(recordID.pageNo, static_cast<uint16_t>(left));
    }
    --counters_.recordCount;
    counters_.tableState = nextChangeState(counters_.tableState);
    return true;
}

bool TABSRecordManager::readRecord(TABSPageItemID recordID, uint8_t* dest) const {
    if (recordID.itemNo >= slotsPerPage_)
        return false;
    // The page's own header tells one of this table's record pages, without a walk of the
    // record-page index: an address whose page was freed since, or taken by anything else,
    // finds no record.
    PagePtr found = store_.findPage(recordID.pageNo);
    if (!found || found->pageType() != PageType::TableRecord || found->objectId() != tableId_)
        return false;
    RecordPage page(store_, std::move(found), slotsPerPage_, layout_.recordSize());
    if (!page.isOccupied(recordID.itemNo))
        return false;
    std::memcpy(dest, page.slot(recordID.itemNo), layout_.recordSize());
    return true;
}

// Turns a cursor's request into one address and reads the record there. At either end, and when
// the slot no longer holds a record, only info.result changes, so the caller's position and buffer
// survive a move that fails.
void TABSRecordManager::getRecordBuffer(TABSNavigationInfo& info) const {
    using M = TABSGetRecordMode;
    using R = TABSGetRecordResult;
    std::optional<TABSPageItemID> target;
    switch (info.mode) {
    case M::grmCurrent:
        if (info.firstPosition || info.lastPosition) {
            info.result = info.firstPosition ? R::grrBOF : R::grrEOF;
            return;
        }
        target = info.recordID;
        break;
    case M::grmNext:
        if (info.lastPosition) {
            info.result = R::grrEOF;
            return;
        }
        target = info.firstPosition ? firstRecord() : nextRecord(info.recordID);
        if (!target) {
            info.result = R::grrEOF;
            return;
        }
        break;
    case M::grmPrior:
        if (info.firstPosition) {
            info.result = R::grrBOF;
            return;
        }
        target = info.lastPosition ? lastRecord() : priorRecord(info.recordID);
        if (!target) {
            info.result = R::grrBOF;
            return;
        }
        break;
    }
    if (!readRecord(*target, info.buffer)) {
        info.result = R::grrError;
        return;
    }
    info.recordID = *target;
    info.firstPosition = info.lastPosition = false;
    info.result = R::grrOK;
}

int TABSRecordManager::firstSlotOf(int32_t pageNo, uint16_t count) const {
    int slot = recordPage(pageNo).firstOccupiedFrom(0);
    if (slot < 0)
        recordNotFound(pageNo, count);
    return slot;
}

int TABSRecordManager::lastSlotOf(int32_t pageNo, uint16_t count) const {
    int slot = recordPage(pageNo).lastOccupiedUpTo(static_cast<int>(slotsPerPage_) - 1);
    if (slot < 0)
        recordNotFound(pageNo, count);
    return slot;
}

void TABSRecordManager::forEachRecord(const RecordVisitor& visit) const {
    // The record pages a scan reads mostly follow one another on disk: they are asked for a
    // batch at a time, to be read in with a few system calls.
    constexpr uint32_t kReadAhead = 64;
    int32_t previous = -1;
    bool going = true;
    std::vector<int32_t> coming;
    pageIndex_.tree().forEachLeaf([&](const IndexNode& leaf) {
        for (uint32_t i = 0; i < leaf.count() && going; ++i) {
            if (i % kReadAhead == 0) {
                coming.clear();
                for (uint32_t j = i; j < std::min(leaf.count(), i + kReadAhead); ++j)
                    coming.push_back(readLE<int32_t>(leaf.key(j)));
                store_.readAhead(coming);
            }
            const int32_t pageNo = readLE<int32_t>(leaf.key(i));
            // Entries out of order would send the walk back to pages it has read.
            if (pageNo <= previous)
                raiseCorruption(leaf.pageNo(), "record-page index order");
            previous = pageNo;
            RecordPage page = recordPage(pageNo);
            int slot = page.firstOccupiedFrom(0);
            if (slot < 0)
                recordNotFound(pageNo, readLE<uint16_t>(leaf.ref(i)));
            for (; slot >= 0 && going; slot = page.firstOccupiedFrom(slot + 1))
                going = visit({pageNo, static_cast<uint16_t>(slot)},
                              page.slot(static_cast<uint32_t>(slot)));
        }
        return going;
    });
}

std::optional<TABSPageItemID> TABSRecordManager::firstRecord() const {
    auto entry = pageIndex_.first();
    if (!entry)
        return std::nullopt;
    return TABSPageItemID{entry->pageNo,
                          static_cast<uint16_t>(firstSlotOf(entry->pageNo, entry->count))};
}

std::optional<TABSPageItemID> TABSRecordManager::lastRecord() const {
    auto entry = pageIndex_.last();
    if (!entry)
        return std::nullopt;
    return TABSPageItemID{entry->pageNo,
                          static_cast<uint16_t>(lastSlotOf(entry->pageNo, entry->count))};
}

std::optional<TABSPageItemID> TABSRecordManager::nextRecord(TABSPageItemID from) const {
    // The address may name a deleted record or a freed page. If page 7 is still listed, {7, 3}
    // moves to the next occupied slot there, say {7, 5}; otherwise, or with nothing after slot 3,
    // to the lowest occupied slot of the next listed page.
    if (pageIndex_.countOf(from.pageNo)) {
        int slot = recordPage(from.pageNo).firstOccupiedFrom(from.itemNo + 1);
        if (slot >= 0)
            return TABSPageItemID{from.pageNo, static_cast<uint16_t>(slot)};
    }
    auto entry = pageIndex_.next(from.pageNo);
    if (!entry)
        return std::nullopt;
    return TABSPageItemID{entry->pageNo,
                          static_cast<uint16_t>(firstSlotOf(entry->pageNo, entry->count))};
}

std::optional<TABSPageItemID> TABSRecordManager::priorRecord(TABSPageItemID from) const {
    if (pageIndex_.countOf(from.pageNo)) {
        // Slot 0 gives -1 here, for which lastOccupiedUpTo finds nothing, so the search goes on to
        // the page before.
        int slot = recordPage(from.pageNo).lastOccupiedUpTo(static_cast<int>(from.itemNo) - 1);
        if (slot >= 0)
            return TABSPageItemID{from.pageNo, static_cast<uint16_t>(slot)};
    }
    auto entry = pageIndex_.prior(from.pageNo);
    if (!entry)
        return std::nullopt;
    return TABSPageItemID{entry->pageNo,
                          static_cast<uint16_t>(lastSlotOf(entry->pageNo, entry->count))};
}

// Adds the records on earlier pages, those in lower slots of this page, and one. If page 4 holds 3
// records and page 9, the next, has slots 0, 2 and 5 in use, {9, 5} is record 3 + 2 + 1 = 6.
uint32_t TABSRecordManager::getRecNo(TABSPageItemID recordID) const {
    uint64_t before = pageIndex_.recordsBefore(recordID.pageNo);
    return static_cast<uint32_t>(before + recordPage(recordID.pageNo).rankOf(recordID.itemNo) + 1);
}

TABSPageItemID TABSRecordManager::setRecNo(uint32_t recNo) const {
    if (recNo > recordCount())
        raise<nativeError::RecNoTooLarge>();
    uint64_t rank = recNo == 0 ? 0 : recNo - 1;
    auto entry = pageIndex_.pageOfRank(rank);
    if (!entry)
        raise<nativeError::RecNoTooLarge>();
    int slot = recordPage(entry->pageNo).slotOfRank(static_cast<uint32_t>(rank));
    if (slot < 0)
        recordNotFound(entry->pageNo, entry->count);
    return {entry->pageNo, static_cast<uint16_t>(slot)};
}

void TABSRecordManager::empty() {
    for (const auto& entry : pageIndex_.entries())
        store_.removePage(entry.pageNo);
    pageIndex_.clear();
    counters_.recordCount = 0;
    counters_.tableState = nextChangeState(counters_.tableState);
}

void TABSRecordManager::rebuildRecordPageIndex() {
    uint32_t total = 0;
    for (const auto& entry : pageIndex_.entries()) {
        uint32_t count = recordPage(entry.pageNo).occupiedCount();
        if (count == 0) {
            pageIndex_.removePage(entry.pageNo);
            store_.removePage(entry.pageNo);
        } else if (count != entry.count) {
            pageIndex_.setCount(entry.pageNo, static_cast<uint16_t>(count));
        }
        total += count;
    }
    counters_.recordCount = static_cast<int32_t>(total);
    counters_.tableState = nextChangeState(counters_.tableState);
}

void TABSRecordManager::drop() {
    empty();
    pageIndex_.drop();
}

// Works without a layout or counters, since freeing pages needs only their numbers; no record
// count is changed.
void TABSRecordManager::freeAll(PageStore& store, int32_t tableId, int32_t recordPageIndexRoot) {
    TABSBTreeRecordPageIndex pageIndex(store, tableId, recordPageIndexRoot);
    for (const auto& entry : pageIndex.entries())
        store.removePage(entry.pageNo);
    pageIndex.drop();
}

void TABSRecordManager::checkIntegrity(std::vector<std::string>& problems) const {
    pageIndex_.tree().checkStructure("record-page index", problems);
    uint64_t total = 0;
    int32_t previous = -1;
    for (const auto& entry : pageIndex_.entries()) {
        std::string where = "record page " + std::to_string(entry.pageNo) + ": ";
        if (entry.pageNo <= previous)
            problems.push_back(where + "out of order in the record-page index");
        previous = entry.pageNo;
        // The owner is tested here first because recordPage would raise on a foreign page and end
        // the check. Such a page is left out of total, so the record count may be reported as
        // well.
        if (store_.getPage(entry.pageNo, PageType::TableRecord)->objectId() != tableId_) {
            problems.push_back(where + "belongs to another object");
            continue;
        }
        uint32_t occupied = recordPage(entry.pageNo).occupiedCount();
        if (occupied != entry.count)
            problems.push_back(where + "index count " + std::to_string(entry.count) +
                               ", occupied slots " + std::to_string(occupied));
        if (occupied == 0)
            problems.push_back(where + "holds no record");
        total += occupied;
    }
    if (total != recordCount())
        problems.push_back("record count " + std::to_string(counters_.recordCount) +
                           ", occupied slots " + std::to_string(total));
}

} // namespace korvane::engine
