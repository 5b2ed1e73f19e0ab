#pragma once

#include "engine/btree/RecordPageIndex.h"
#include "engine/records/RecordLayout.h"
#include "engine/records/RecordPage.h"
#include "engine/storage/PageItemID.h"
#include "engine/storage/TableCounters.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine {

enum class TABSGetRecordMode { grmCurrent, grmNext, grmPrior };
enum class TABSGetRecordResult { grrOK, grrBOF, grrEOF, grrError };

// A cursor's request to the record manager. firstPosition / lastPosition mean the cursor
// stands before the first / after the last record (recordID is then ignored). On grrOK
// the record is copied to buffer, recordID is its address and both flags are cleared.
struct TABSNavigationInfo {
    TABSGetRecordMode mode = TABSGetRecordMode::grmCurrent;
    TABSPageItemID recordID;
    uint8_t* buffer = nullptr;
    bool firstPosition = false;
    bool lastPosition = false;
    TABSGetRecordResult result = TABSGetRecordResult::grrError;
};

// Records of one table in record pages (page type 10, ObjectID = table id) found through
// the record-page index. It keeps the record count and table state of the counters
// current; whoever owns the counters file reads and writes them. A record keeps its address (page,
// slot) while it exists. Natural order is page number, then slot. Record numbers are 1-based in
// natural order.
class TABSRecordManager {
public:
    // Refuses a layout whose record does not fit a page (native error 20174).
    TABSRecordManager(PageStore& store, int32_t tableId, const TABSRecordLayout& layout,
                      int32_t recordPageIndexRoot, TABSTableCounters& counters);
    // A new, empty record-page index; its root page number goes into the definitions.
    static int32_t createRecordPageIndex(PageStore& store, int32_t tableId);

    const TABSRecordLayout& layout() const { return layout_; }
    uint32_t slotsPerPage() const { return slotsPerPage_; }
    int32_t recordPageIndexRoot() const { return pageIndex_.rootPageNo(); }
    const TABSBTreeRecordPageIndex& pageIndex() const { return pageIndex_; }

    bool addRecord(const uint8_t* record, TABSPageItemID& recordID);
    // False when the slot holds no record.
    bool updateRecord(const uint8_t* record, TABSPageItemID recordID);
    bool deleteRecord(TABSPageItemID recordID);
    // Copies the record to dest; false when the slot holds no record.
    bool readRecord(TABSPageItemID recordID, uint8_t* dest) const;
    void getRecordBuffer(TABSNavigationInfo& info) const;

    // Every record in natural order, handed out as its page holds it (the bytes are valid
    // during the call only), a page at a time; stops when visit returns false.
    using RecordVisitor = std::function<bool(TABSPageItemID, const uint8_t*)>;
    void forEachRecord(const RecordVisitor& visit) const;

    std::optional<TABSPageItemID> firstRecord() const;
    std::optional<TABSPageItemID> lastRecord() const;
    // The record after / before an address, which need not hold a record any more.
    std::optional<TABSPageItemID> nextRecord(TABSPageItemID from) const;
    std::optional<TABSPageItemID> priorRecord(TABSPageItemID from) const;

    uint32_t getRecNo(TABSPageItemID recordID) const;
    TABSPageItemID setRecNo(uint32_t recNo) const;
    uint32_t recordCount() const { return static_cast<uint32_t>(counters_.recordCount); }

    // Deletes every record and frees every record page.
    void empty();
    // Recounts the listed pages from their occupancy bitmaps, frees pages without records
    // and sets the record count from the result.
    void rebuildRecordPageIndex();
    // Frees the record pages and the record-page index.
    void drop();
    // The same for a table being deleted, knowing only what its definitions hold.
    static void freeAll(PageStore& store, int32_t tableId, int32_t recordPageIndexRoot);

    // Appends a line per inconsistency between pages, record-page index and counters.
    void checkIntegrity(std::vector<std::string>& problems) const;

private:
    RecordPage recordPage(int32_t pageNo) const;
    int firstSlotOf(int32_t pageNo, uint16_t count) const;
    int lastSlotOf(int32_t pageNo, uint16_t count) const;

    PageStore& store_;
    int32_t tableId_;
    const TABSRecordLayout& layout_;
    uint32_t slotsPerPage_;
    TABSBTreeRecordPageIndex pageIndex_;
    TABSTableCounters& counters_;
};

} // namespace korvane::engine
