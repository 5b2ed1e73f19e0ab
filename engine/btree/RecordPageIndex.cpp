#include "engine/btree/RecordPageIndex.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"

namespace korvane::engine {

namespace {

constexpr uint16_t kKeySize = 4;
constexpr uint16_t kRefSize = 2;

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

} // namespace

TABSBTreeRecordPageIndex::TABSBTreeRecordPageIndex(PageStore& store, int32_t tableId,
                                                   int32_t rootPageNo)
    : tree_(store, tableId, kKeySize, kRefSize, rootPageNo) {}

int32_t TABSBTreeRecordPageIndex::create(PageStore& store, int32_t tableId) {
    return BTree::create(store, tableId, kKeySize);
}

void TABSBTreeRecordPageIndex::addPage(int32_t pageNo, uint16_t count) {
    uint8_t key[kKeySize], ref[kRefSize];
    writeLE<int32_t>(key, pageNo);
    writeLE<uint16_t>(ref, count);
    tree_.insert(key, ref, PageNoOrder(pageNo));
}

BTreePosition TABSBTreeRecordPageIndex::find(int32_t pageNo) const {
    BTreePosition p = tree_.lowerBound(PageNoOrder(pageNo));
    if (p.valid() && readLE<int32_t>(tree_.keyAt(p).data()) == pageNo)
        return p;
    return {};
}

void TABSBTreeRecordPageIndex::setCount(int32_t pageNo, uint16_t count) {
    BTreePosition p = find(pageNo);
    if (!p.valid())
        raise<nativeError::IndexEntryNotFound>();
    uint8_t ref[kRefSize];
    writeLE<uint16_t>(ref, count);
    tree_.setRefAt(p, ref);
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
    p = p.valid() ? tree_.prior(p) : tree_.last();
    auto entry = entryOrNone(p);
    if (entry && entry->pageNo >= pageNo)
        raiseCorruption(p.pageNo, "record-page index order");
    return entry;
}

int32_t TABSBTreeRecordPageIndex::findPageWithFreeSlot(uint32_t slotsPerPage) const {
    IndexNode lastLeaf = tree_.node(tree_.lastLeaf());
    for (uint32_t i = lastLeaf.count(); i-- > 0;)
        if (readLE<uint16_t>(lastLeaf.ref(i)) < slotsPerPage)
            return readLE<int32_t>(lastLeaf.key(i));
    IndexNode firstLeaf = tree_.node(tree_.firstLeaf());
    for (uint32_t i = 0; i < firstLeaf.count(); ++i)
        if (readLE<uint16_t>(firstLeaf.ref(i)) < slotsPerPage)
            return readLE<int32_t>(firstLeaf.key(i));
    return -1;
}

uint64_t TABSBTreeRecordPageIndex::recordsBefore(int32_t pageNo) const {
    uint64_t total = 0;
    tree_.forEachLeaf([&](const IndexNode& n) {
        for (uint32_t i = 0; i < n.count(); ++i) {
            if (readLE<int32_t>(n.key(i)) >= pageNo)
                return false;
            total += readLE<uint16_t>(n.ref(i));
        }
        return true;
    });
    return total;
}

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
