#pragma once

#include "engine/btree/IndexNode.h"
#include "engine/storage/Page.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine {

// Places one probe (a key being inserted, removed or sought) against stored entries.
// compare() returns <0 when the probe sorts before the entry, >0 after it, 0 when equal.
// leafRef is the entry's leaf reference, or nullptr for an inner node's separator, which
// then must be compared on the stored key bytes alone.
class EntryOrder {
public:
    virtual ~EntryOrder() = default;
    virtual int compare(const uint8_t* key, const uint8_t* leafRef) const = 0;
};

// A leaf entry: page and position in it. Invalid (pageNo -1) past either end.
struct BTreePosition {
    int32_t pageNo = -1;
    uint32_t pos = 0;
    bool valid() const { return pageNo >= 0; }
    bool operator==(const BTreePosition&) const = default;
};

// A B+-tree over index pages of one PageStore. Invariants (checkStructure reports breaks):
// - the root keeps its page number for the life of the tree;
// - all leaves are on one level; every level is linked left to right through siblings;
// - an inner node's first entry has no key (zeroed); every other separator equals the
//   first key of the subtree it points to;
// - entries are in the order the callers' EntryOrder gives, every entry distinct.
// Separators carry no leaf reference, so a descent stops left of any separator equal to
// the probe and the leaf level is walked right from there.
class BTree {
public:
    BTree(PageStore& store, int32_t objectId, uint16_t keySize, uint16_t leafRefSize,
          int32_t rootPageNo);
    // Allocates an empty root leaf and returns its page number.
    static int32_t create(PageStore& store, int32_t objectId, uint16_t keySize);

    int32_t rootPageNo() const { return root_; }
    uint16_t keySize() const { return keySize_; }
    uint16_t leafRefSize() const { return leafRefSize_; }

    // The nodes of a descent, root first; each entry: page and position.
    using Path = std::vector<BTreePosition>;
    // A descent's path and the tree's change count when it was made: the path holds only
    // while the tree is as the descent found it.
    struct Descent {
        Path path;
        uint64_t changes = 0;
    };

    // Inserts an entry; `order` places it and must find no equal entry.
    void insert(const uint8_t* key, const uint8_t* ref, const EntryOrder& order);
    // Inserts an entry where a descent just found its place (see lowerBound), the tree
    // unchanged since (asserted): an insert checked for duplicates by that descent needs no
    // second one.
    void insertAtDescent(Descent descent, const uint8_t* key, const uint8_t* ref);
    // Removes the entry equal to the probe; false if there is none.
    bool remove(const EntryOrder& order);
    // Sets the leaf reference of the entry equal to the probe; false if there is none.
    bool setRef(const EntryOrder& order, const uint8_t* ref);
    // First entry not before the probe (invalid when there is none); `descent`, when given,
    // receives the descent, which is where an entry ordered as the probe would be inserted.
    BTreePosition lowerBound(const EntryOrder& order, Descent* descent = nullptr) const;

    BTreePosition first() const;
    BTreePosition last() const;
    BTreePosition next(BTreePosition p) const;
    // Visits the entries from p on (key and leaf reference, read in place) while
    // visit(key, ref) returns true; each leaf is fetched once.
    template <typename Visit> void forEachEntryFrom(BTreePosition p, Visit&& visit) const {
        if (!p.valid())
            return;
        IndexNode n = leafAt(p);
        for (uint32_t i = p.pos;; i = 0) {
            for (; i < n.count(); ++i)
                if (!visit(n.key(i), n.ref(i)))
                    return;
            if (n.rightSibling() < 0)
                return;
            n = rightOf(n);
        }
    }
    BTreePosition prior(BTreePosition p) const;
    std::vector<uint8_t> keyAt(BTreePosition p) const;
    std::vector<uint8_t> refAt(BTreePosition p) const;
    // visit(key, ref) on the entry at p, from one fetch of its leaf and without a copy: a
    // lookup reads the entry it ends on a few times.
    template <typename Visit> auto withEntry(BTreePosition p, Visit&& visit) const {
        const IndexNode n = leafAt(p);
        return visit(n.key(p.pos), n.ref(p.pos));
    }

    // Number of entries before p, and the entry with that many before it.
    uint64_t rankOf(BTreePosition p) const;
    BTreePosition atRank(uint64_t rank) const;
    // Leaves at the two ends, for callers that scan a few entries there.
    IndexNode firstLeaf() const;
    IndexNode lastLeaf() const;
    // Visits the leaves left to right while visit returns true; broken links are damage.
    void forEachLeaf(const std::function<bool(const IndexNode&)>& visit) const;
    // The node on that page, its header checked against the tree.
    IndexNode node(int32_t pageNo) const;

    // Far beyond any real tree (a page holds at least a few entries); deeper means a cycle.
    static constexpr int kMaxDepth = 64;

    // Frees every page but the root and leaves the root an empty leaf.
    void clear();
    // Frees every page including the root.
    void drop();
    // Frees every page of a stored tree, knowing only its root (a table being deleted).
    static void freePages(PageStore& store, int32_t rootPageNo);

    // Appends a line per broken invariant (except the order of entries, which only the
    // caller can judge) to problems, each starting with `name`.
    void checkStructure(const std::string& name, std::vector<std::string>& problems) const;

private:
    // leaf, when given, receives the node the path ends in.
    Path descend(const EntryOrder& order, std::optional<IndexNode>* leaf = nullptr) const;
    // The leaf of a descent's path moved on to the next leaf when the path ends past its last
    // entry (an entry equal to the probe may start the next one); false when there is none.
    bool stepPastLeafEnd(Path& path, std::optional<IndexNode>& leaf) const;
    // The path to the entry equal to order and the leaf that holds it; false when none is.
    bool descendToEqual(const EntryOrder& order, Path& path, std::optional<IndexNode>& leaf) const;
    uint32_t leafLowerBound(const IndexNode& leaf, const EntryOrder& order) const;
    bool stepRight(Path& path, size_t level) const;
    void insertAt(Path& path, size_t level, std::vector<uint8_t> entry);
    void splitRoot(IndexNode& root);
    void removeAt(Path& path, size_t level);
    void rebalance(Path& path, size_t level);
    void collapseRoot();
    void propagateFirstKey(const Path& path, size_t level, const uint8_t* key);
    std::vector<uint8_t> subtreeFirstKey(int32_t pageNo) const;
    IndexNode newNode(bool leaf);
    const IndexNode& innerNode(const IndexNode& n) const;
    // The leaf holding the entry at p; an invalid position is an error.
    IndexNode leafAt(BTreePosition p) const;
    IndexNode rightOf(const IndexNode& from) const;
    IndexNode leftOf(const IndexNode& from) const;
    void indexError(uint32_t code, const std::string& text) const;

    PageStore& store_;
    int32_t objectId_;
    uint16_t keySize_;
    uint16_t leafRefSize_;
    int32_t root_;
    // Entries inserted or removed through this tree: what a descent's path is checked by.
    uint64_t changes_ = 0;
};

} // namespace korvane::engine
