#pragma once

#include "engine/btree/BTree.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::engine {

// The record pages of a table and their record counts: a B+-tree whose leaf entries are
// a record page number (4-byte key) and that page's record count (2-byte reference).
// Its order, ascending page numbers, is the table's natural order.
class TABSBTreeRecordPageIndex {
public:
    struct Entry {
        int32_t pageNo;
        uint16_t count;
        bool operator==(const Entry&) const = default;
    };

    TABSBTreeRecordPageIndex(PageStore& store, int32_t tableId, int32_t rootPageNo);
    static int32_t create(PageStore& store, int32_t tableId);

    int32_t rootPageNo() const { return tree_.rootPageNo(); }

    void addPage(int32_t pageNo, uint16_t count);
    void setCount(int32_t pageNo, uint16_t count);
    void removePage(int32_t pageNo);
    std::optional<uint16_t> countOf(int32_t pageNo) const;

    std::optional<Entry> first() const;
    std::optional<Entry> last() const;
    std::optional<Entry> next(int32_t pageNo) const;
    std::optional<Entry> prior(int32_t pageNo) const;

    // A page with a count below slotsPerPage: the last leaf's entries from the end, then
    // the first leaf's from the start. -1 if none there.
    int32_t findPageWithFreeSlot(uint32_t slotsPerPage) const;
    // Sum of the counts of the pages before pageNo.
    uint64_t recordsBefore(int32_t pageNo) const;
    // The page holding the record with `rank` records before it; rank becomes its rank
    // within the page.
    std::optional<Entry> pageOfRank(uint64_t& rank) const;

    std::vector<Entry> entries() const;
    void clear() { tree_.clear(); }
    void drop() { tree_.drop(); }
    const BTree& tree() const { return tree_; }

private:
    BTreePosition find(int32_t pageNo) const;
    Entry entryAt(BTreePosition p) const;
    std::optional<Entry> entryOrNone(BTreePosition p) const;

    BTree tree_;
};

} // namespace korvane::engine
