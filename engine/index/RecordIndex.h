#pragma once

#include "engine/btree/BTree.h"
#include "engine/btree/TemporaryPageStore.h"
#include "engine/index/IndexKey.h"
#include "engine/storage/PageItemID.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine {

class TABSRecordManager;

// Reads the record at an address into dest; false when the slot holds none.
using TABSRecordReader = std::function<bool(TABSPageItemID, uint8_t*)>;

// A search condition on the leading partCount key parts, with the values taken from a
// record buffer laid out like the table's records.
struct TABSSearchBound {
    TABSSearchCondition condition = TABSSearchCondition::scEqual;
    const uint8_t* record = nullptr;
    int partCount = 0;
};

// A B+-tree index over a table's records. Leaf entries are the short key of a record
// followed by its 6-byte address; entries are ordered by key (nulls first, descending
// columns reversed, long values settled on the full values read through the record reader
// when their prefixes tie), then by address.
class TABSBTreeIndex {
public:
    // A new, empty index: allocates its root and sets def().rootPageNo. A temporary index
    // keeps its pages in memory of its own, never in `store`.
    static std::unique_ptr<TABSBTreeIndex> create(PageStore& store, const TABSRecordLayout& layout,
                                                  TABSIndexDef def, TABSRecordReader reader);
    // An index stored in `store` whose root is def.rootPageNo.
    TABSBTreeIndex(PageStore& store, const TABSRecordLayout& layout, TABSIndexDef def,
                   TABSRecordReader reader);

    const TABSIndexDef& def() const { return def_; }
    const TABSIndexKeyLayout& keys() const { return keys_; }
    const BTree& tree() const { return tree_; }

    void insertRecord(const uint8_t* record, TABSPageItemID recordID);
    // Raises "Index error: cannot delete entry. Entry not found" when absent.
    void deleteRecord(const uint8_t* record, TABSPageItemID recordID);
    // Moves the record's entry when one of its key fields changed.
    void updateRecord(const uint8_t* oldRecord, const uint8_t* newRecord, TABSPageItemID recordID);
    // False when another record has an equal key (compared in full). When true and `at` is
    // given, it receives where the record's entry goes, for insertRecordAt.
    bool canInsertRecord(const uint8_t* record, BTree::Descent* at = nullptr) const;
    // Inserts the record's entry where canInsertRecord found its place, the index unchanged
    // since.
    void insertRecordAt(BTree::Descent at, const uint8_t* record, TABSPageItemID recordID);
    bool canUpdateRecord(const uint8_t* record, TABSPageItemID recordID) const;
    // Adds an entry for every record in natural order, without a uniqueness check.
    void addExistingRecords(const TABSRecordManager& records);

    BTreePosition first() const { return tree_.first(); }
    BTreePosition last() const { return tree_.last(); }
    BTreePosition next(BTreePosition p) const { return tree_.next(p); }
    BTreePosition prior(BTreePosition p) const { return tree_.prior(p); }
    TABSPageItemID recordAt(BTreePosition p) const;
    // The record's entry, or where it would stand: a cursor finds its place again after
    // changes, and lands on the following entry when its record is gone.
    BTreePosition seek(const uint8_t* record, TABSPageItemID recordID) const;
    // Where a record (with its address) sorts against the entry at p: <0 before, >0 after.
    int compareAt(BTreePosition p, const uint8_t* record, TABSPageItemID recordID) const;
    // 1-based record number of a record in index order.
    uint64_t positionOf(const uint8_t* record, TABSPageItemID recordID) const;
    std::optional<TABSPageItemID> recordAtPosition(uint64_t recNo) const;
    // Every entry's record address in index order, read in one walk over the leaves.
    std::vector<TABSPageItemID> recordsInOrder() const;

    // The first (forward) or last (backward) entry that meets `start`, provided it also
    // meets `end` when given; invalid if none.
    BTreePosition findRecord(bool forward, const TABSSearchBound& start,
                             const TABSSearchBound* end = nullptr) const;
    // The first entry whose first partCount parts equal the record's (FindKey). When the
    // search had to read that entry's record (a tie on a text's prefix), found gets it.
    BTreePosition findKey(const uint8_t* record, int partCount,
                          std::vector<uint8_t>* found = nullptr) const;

    // Frees all pages of the index.
    void drop();
    // Whether a key part is text: its order is the collation's in force when it was written.
    bool hasTextColumn() const;
    // With inOrder false, all but the order of the entries: whether the index holds exactly
    // one entry per record with the record's key, as an index written under another
    // collation does.
    void checkIntegrity(const TABSRecordManager& records, std::vector<std::string>& problems,
                        bool inOrder = true) const;
    // Whether the entries stand in the order the comparisons now in force give them (a text
    // index built under another collation may not).
    bool isOrdered() const;

private:
    class Probe;
    TABSBTreeIndex(std::unique_ptr<TemporaryPageStore> own, PageStore& store,
                   const TABSRecordLayout& layout, TABSIndexDef def, TABSRecordReader reader);
    bool meets(BTreePosition p, const TABSSearchBound& bound) const;
    bool canStore(const uint8_t* record, TABSPageItemID recordID, BTree::Descent* at) const;
    bool keyFieldsEqual(const uint8_t* a, const uint8_t* b) const;

    std::unique_ptr<TemporaryPageStore> ownStore_;
    TABSIndexDef def_;
    TABSIndexKeyLayout keys_;
    TABSRecordReader reader_;
    BTree tree_;
};

} // namespace korvane::engine
