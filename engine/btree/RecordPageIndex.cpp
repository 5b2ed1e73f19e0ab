/*
 * Keeps the number of records on each record page and answers questions by page number or by
 * record rank. Lookups by page number descend the B+-tree with a PageNoOrder probe, while the rank
 * functions walk the leaves from the left and add up counts, so their cost grows with the number
 * of pages passed. Changing the count of a page or removing it requires that the page is already
 * indexed.
 */
#include "engine/btree/RecordPageIndex.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"

namespace korvane::engine {

namespace {

constexpr uint16_t kKeySize = 4;
constexpr uint16_t kRefSize = 2;

// Orders by page number alone and ignores the leaf reference, so a probe gets the same answer from
// a leaf entry and from an inner node's separator.
class PageNoOrder : public EntryOrder {
public:
    explicit PageNoOrder(int32_t pageNo) : pageNo_(pageNo) {}
    int compare(const uint8_t* key, const uint8_t*) const override {
        int32_t other = readLE<int32_t>(key);
        return pageNo_ < other ? -1 : pageNo_ > other ? 1 : 0;
    }

private:
    int32_t pageNo_;
};

// The first page, from the leaf's start or its end, whose count is below slotsPerPage; -1
// if none. Read in place: when the last pages are full this runs over whole leaves.
int32_t pageWithFreeSlot(const IndexNode& leaf, uint32_t slotsPerPage, bool fromEnd) {
    const uint32_t count = leaf.count();
    const size_t size = leaf.entrySize();
    const uint8_t* first = leaf.entry(0);
    for (uint32_t k = 0; k < count; ++k) {
        // With 3 entries, scanning from the end reads positions 2, 1, 0. An empty leaf never gets
        // here.
        const uint8_t* entry = first + (fromEnd ? count - 1 - k : k) * size;
        if (readLE<uint16_t>(entry + kKeySize) < slotsPerPage)
            return readLE<int32_t>(entry);
    }
    return -1;
}

} // namespace

TABSBTreeRecordPageIndex::TABSBTreeRecordPageIndex(PageStore& store, int32_t tableId,
                                                   int32_t rootPageNo)
    : tree_(store, tableId, kKeySize, kRefSize, rootPageNo) {}

int32_t TABSBTreeRecordPageIndex::create(PageStore& store, int32_t tableId) {
    return BTree::create(store, tableId, kKeySize);
}

// The page must not be indexed yet, because the tree's insert expects to find no equal entry.
void TABSBTreeRecordPageIndex::addPage(int32_t pageNo, uint16_t count) {
    uint8_t key[kKeySize], ref[kRefSize];
    writeLE<int32_t>(key, pageNo);
    writeLE<uint16_t>(ref, count);
    tree_.insert(key, ref, PageNoOrder(pageNo));
}

// lowerBound may stop at a larger page number, so the key has to be compared again. The visitor
// returns false at once to look at one entry only; for an invalid position it is not called and
// found stays false.
BTreePosition TABSBTreeRecordPageIndex::find(int32_t pageNo) const {
    BTreePosition p = tree_.lowerBound(PageNoOrder(pageNo));
    bool found = false;
    tree_.forEachEntryFrom(p, [&](const uint8_t* key, const uint8_t*) {
        found = readLE<int32_t>(key) == pageNo;
        return false;
    });
    return found ? p : BTreePosition{};
}

void TABSBTreeRecordPageIndex::setCount(int32_t pageNo, uint16_t count) {
    uint8_t ref[kRefSize];
    writeLE<uint16_t>(ref, count);
    // Only the reference is overwritten; the key stays, so the entry keeps its place in the order.
    if (!tree_.setRef(PageNoOrder(pageNo), ref))
        raise<nativeError::IndexEntryNotFound>();
}

void TABSBTreeRecordPageIndex::removePage(int32_t pageNo) {
    if (!tree_.remove(PageNoOrder(pageNo)))
        raise<nativeError::IndexEntryNotFound>();
}

std::optional<uint16_t> TABSBTreeRecordPageIndex::countOf(int32_t pageNo) const {
    BTreePosition p = find(pageNo);
    if (!p.valid())
        return std::nullopt;
    return entryAt(p).count;
}

TABSBTreeRecordPageIndex::Entry TABSBTreeRecordPageIndex::entryAt(BTreePosition p) const {
    return {readLE<int32_t>(tree_.keyAt(p).data()), readLE<uint16_t>(tree_.refAt(p).data())};
}

std::optional<TABSBTreeRecordPageIndex::Entry>
TABSBTreeRecordPageIndex::entryOrNone(BTreePosition p) const {
    if (!p.valid())
        return std::nullopt;
    return entryAt(p);
}

std::optional<TABSBTreeRecordPageIndex::Entry> TABSBTreeRecordPageIndex::first() const {
    return entryOrNone(tree_.first());
}

std::optional<TABSBTreeRecordPageIndex::Entry> TABSBTreeRecordPageIndex::last() const {
    return entryOrNone(tree_.last());
}

// pageNo itself need not be indexed. With pages 3, 7 and 9, next(7) lands on 7 and steps to 9,
// while next(5) lands on 7 and must not step again.
std::optional<TABSBTreeRecordPageIndex::Entry>
TABSBTreeRecordPageIndex::next(int32_t pageNo) const {
    BTreePosition p = tree_.lowerBound(PageNoOrder(pageNo));
    if (p.valid() && entryAt(p).pageNo == pageNo)
        p = tree_.next(p);
    auto entry = entryOrNone(p);
    // Entries out of order would send a scan back to pages it has read, for ever.
    if (entry && entry->pageNo <= pageNo)
        raiseCorruption(p.pageNo, "record-page index order");
    return entry;
}

std::optional<TABSBTreeRecordPageIndex::Entry>
TABSBTreeRecordPageIndex::prior(int32_t pageNo) const {
    BTreePosition p = tree_.lowerBound(PageNoOrder(pageNo));
    // An invalid lower bound means every indexed page is before pageNo, so the last entry is the
    // answer: with pages 3, 7 and 9, prior(20) gives 9.
    p = p.valid() ? tree_.prior(p) : tree_.last();
    auto entry = entryOrNone(p);
    if (entry && entry->pageNo >= pageNo)
        raiseCorruption(p.pageNo, "record-page index order");
    return entry;
}

// Looks at no more than the two end leaves, so -1 does not prove that every page is full; a page
// with room in a middle leaf goes unnoticed.
int32_t TABSBTreeRecordPageIndex::findPageWithFreeSlot(uint32_t slotsPerPage) const {
    int32_t pageNo = pageWithFreeSlot(tree_.lastLeaf(), slotsPerPage, true);
    return pageNo >= 0 ? pageNo : pageWithFreeSlot(tree_.firstLeaf(), slotsPerPage, false);
}

uint64_t TABSBTreeRecordPageIndex::recordsBefore(int32_t pageNo) const {
    uint64_t total = 0;
    tree_.forEachLeaf([&](const IndexNode& n) {
        for (uint32_t i = 0; i < n.count(); ++i) {
            // Keys ascend, so the first one not below pageNo ends the walk. A pageNo above all
            // entries yields the table's total.
            if (readLE<int32_t>(n.key(i)) >= pageNo)
                return false;
            total += readLE<uint16_t>(n.ref(i));
        }
        return true;
    });
    return total;
}

// With counts 10, 4 and 6 for pages 3, 7 and 9, rank 12 passes page 3, becomes 2 and ends on page
// 7. Empty pages are passed over because no rank is below 0. When nothing is found, rank has still
// been reduced by all the counts.
std::optional<TABSBTreeRecordPageIndex::Entry>
TABSBTreeRecordPageIndex::pageOfRank(uint64_t& rank) const {
    std::optional<Entry> found;
    tree_.forEachLeaf([&](const IndexNode& n) {
        for (uint32_t i = 0; i < n.count(); ++i) {
            uint16_t count = readLE<uint16_t>(n.ref(i));
            if (rank < count) {
                found = Entry{readLE<int32_t>(n.key(i)), count};
                return false;
            }
            rank -= count;
        }
        return true;
    });
    return found;
}

std::vector<TABSBTreeRecordPageIndex::Entry> TABSBTreeRecordPageIndex::entries() const {
    std::vector<Entry> all;
    for (BTreePosition p = tree_.first(); p.valid(); p = tree_.next(p))
        all.push_back(entryAt(p));
    return all;
}

} // namespace korvane::engine
