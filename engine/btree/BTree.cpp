#include "engine/btree/BTree.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <set>

namespace korvane::engine {

namespace {

// A split leaves half of a full page on each side, so a page must hold two entries; larger
// keys are refused before any page is used.
void checkKeyFits(const PageStore& store, uint32_t keySize, uint32_t refSize) {
    constexpr uint32_t kMinEntriesPerPage = 2;
    uint32_t entrySize = keySize + std::max(refSize, IndexNode::kChildRefSize);
    if (store.pageDataSize() < IndexNode::kHeaderSize + kMinEntriesPerPage * entrySize)
        raise<nativeError::IndexKeyTooLarge>();
}

} // namespace

BTree::BTree(PageStore& store, int32_t objectId, uint16_t keySize, uint16_t leafRefSize,
             int32_t rootPageNo)
    : store_(store), objectId_(objectId), keySize_(keySize), leafRefSize_(leafRefSize),
      root_(rootPageNo) {
    checkKeyFits(store, keySize, leafRefSize);
}

int32_t BTree::create(PageStore& store, int32_t objectId, uint16_t keySize) {
    checkKeyFits(store, keySize, 0);
    PagePtr page = store.addPage(PageType::TableIndex, objectId);
    IndexNode(store, page, 0).format(true, true, keySize);
    return page->pageNo();
}

void BTree::indexError(uint32_t code, const std::string& text) const {
    throw EABSException(code, text);
}

// Every node is checked as it is read, so no damaged header makes an entry lie outside the
// page and no change is made to a node whose header cannot be trusted.
IndexNode BTree::node(int32_t pageNo) const {
    if (pageNo < 0)
        indexError(nativeError::IndexPageNo, "Index error: invalid page number");
    IndexNode n(store_, store_.getPage(pageNo, PageType::TableIndex), leafRefSize_);
    const uint8_t* d = n.data();
    if (d[0] > 1 || d[1] > 1 || n.isRoot() != (pageNo == root_))
        raiseCorruption(pageNo, "index node flags");
    if (n.keySize() != keySize_)
        raiseCorruption(pageNo, "index key size");
    if (n.count() > n.capacity())
        raiseCorruption(pageNo, "index entry count");
    return n;
}

// An inner node read to go down a level: it must have a child to go to.
const IndexNode& BTree::innerNode(const IndexNode& n) const {
    if (n.count() == 0)
        raiseCorruption(n.pageNo(), "inner index node without entries");
    return n;
}

// The node right of `from` on its level, which must link back to it.
IndexNode BTree::rightOf(const IndexNode& from) const {
    IndexNode right = node(from.rightSibling());
    if (right.leftSibling() != from.pageNo() || right.isLeaf() != from.isLeaf())
        raiseCorruption(right.pageNo(), "index sibling links");
    return right;
}

IndexNode BTree::leftOf(const IndexNode& from) const {
    IndexNode left = node(from.leftSibling());
    if (left.rightSibling() != from.pageNo() || left.isLeaf() != from.isLeaf())
        raiseCorruption(left.pageNo(), "index sibling links");
    return left;
}

IndexNode BTree::newNode(bool leaf) {
    IndexNode n(store_, store_.addPage(PageType::TableIndex, objectId_), leafRefSize_);
    n.format(false, leaf, keySize_);
    return n;
}

// Inner levels: the last child whose separator sorts strictly before the probe (else the
// first). Leaf: the lower bound, moving right while the next leaf starts before the probe.
BTree::Path BTree::descend(const EntryOrder& order, std::optional<IndexNode>* leaf) const {
    Path path;
    // Room for the levels of any tree of a realistic size, taken at once.
    path.reserve(8);
    IndexNode n = node(root_);
    while (!n.isLeaf()) {
        if (path.size() == static_cast<size_t>(kMaxDepth))
            raiseCorruption(n.pageNo(), "index tree too deep");
        innerNode(n);
        uint32_t lo = 1, hi = n.count(); // finds the first separator not before the probe
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            if (order.compare(n.key(mid), nullptr) > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        uint32_t pos = lo - 1;
        path.push_back({n.pageNo(), pos});
        n = node(n.child(pos));
    }
    path.push_back({n.pageNo(), leafLowerBound(n, order)});
    size_t leafLevel = path.size() - 1;
    while (path.back().pos == n.count() && n.rightSibling() >= 0) {
        IndexNode right = rightOf(n);
        if (right.count() == 0 || order.compare(right.key(0), right.ref(0)) <= 0)
            break;
        if (!stepRight(path, leafLevel))
            indexError(nativeError::IndexPageNo, "Index error: invalid page number");
        n = node(path.back().pageNo);
        path.back().pos = leafLowerBound(n, order);
    }
    if (leaf)
        leaf->emplace(std::move(n));
    return path;
}

bool BTree::stepPastLeafEnd(Path& path, std::optional<IndexNode>& leaf) const {
    if (path.back().pos < leaf->count())
        return true;
    if (leaf->count() == 0 || !stepRight(path, path.size() - 1))
        return false;
    leaf.emplace(node(path.back().pageNo));
    return true;
}

uint32_t BTree::leafLowerBound(const IndexNode& leaf, const EntryOrder& order) const {
    uint32_t lo = 0, hi = leaf.count();
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (order.compare(leaf.key(mid), leaf.ref(mid)) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Moves path[level] to the next node of its level (position 0), keeping the ancestors
// pointing at it. False at the right end.
bool BTree::stepRight(Path& path, size_t level) const {
    if (level == 0)
        return false;
    BTreePosition& parent = path[level - 1];
    if (parent.pos + 1 < node(parent.pageNo).count()) {
        ++parent.pos;
    } else {
        if (!stepRight(path, level - 1))
            return false;
        path[level - 1].pos = 0;
    }
    path[level] = {node(path[level - 1].pageNo).child(path[level - 1].pos), 0};
    return true;
}

void BTree::insert(const uint8_t* key, const uint8_t* ref, const EntryOrder& order) {
    Path path = descend(order);
    BTreePosition at = path.back();
    IndexNode leaf = node(at.pageNo);
    if (at.pos == leaf.count() && leaf.rightSibling() >= 0) {
        leaf = node(leaf.rightSibling());
        at = {leaf.pageNo(), 0};
    }
    if (at.pos < leaf.count() && order.compare(leaf.key(at.pos), leaf.ref(at.pos)) == 0)
        indexError(nativeError::IndexPosition, "Index error: invalid position");
    insertAtDescent({std::move(path), changes_}, key, ref);
}

void BTree::insertAtDescent(Descent descent, const uint8_t* key, const uint8_t* ref) {
    assert(descent.changes == changes_ && "the tree changed since the descent");
    assert(!descent.path.empty() && descent.path.front().pageNo == root_);
    ++changes_;
    std::vector<uint8_t> entry(key, key + keySize_);
    entry.insert(entry.end(), ref, ref + leafRefSize_);
    insertAt(descent.path, descent.path.size() - 1, std::move(entry));
}

// Puts an entry at path[level].pos, splitting the node when it is full. A split keeps
// count / 2 entries and moves the rest to a new right sibling whose first key goes up.
void BTree::insertAt(Path& path, size_t level, std::vector<uint8_t> entry) {
    IndexNode n = node(path[level].pageNo);
    uint32_t pos = path[level].pos;
    if (n.count() < n.capacity()) {
        n.insertEntry(pos, entry.data());
        if (pos == 0 && level > 0 && n.isLeaf())
            propagateFirstKey(path, level, n.key(0));
        return;
    }
    if (level == 0) {
        splitRoot(n);
        IndexNode left = node(n.child(0));
        uint32_t half = left.count();
        bool toLeft = pos <= half;
        path.insert(path.begin() + 1,
                    BTreePosition{n.child(toLeft ? 0 : 1), toLeft ? pos : pos - half});
        path[0].pos = toLeft ? 0 : 1;
        insertAt(path, 1, std::move(entry));
        return;
    }
    uint32_t count = n.count();
    uint32_t half = count / 2;
    IndexNode right = newNode(n.isLeaf());
    right.appendEntries(n, half, count - half);
    n.setCount(half);
    right.setLeftSibling(n.pageNo());
    right.setRightSibling(n.rightSibling());
    if (n.rightSibling() >= 0)
        node(n.rightSibling()).setLeftSibling(right.pageNo());
    n.setRightSibling(right.pageNo());
    // At the boundary the entry goes to the end of the left node, so the right node's
    // first key (the new separator) stays what it was.
    if (pos <= half) {
        n.insertEntry(pos, entry.data());
        if (pos == 0 && n.isLeaf())
            propagateFirstKey(path, level, n.key(0));
    } else {
        right.insertEntry(pos - half, entry.data());
    }
    std::vector<uint8_t> separator(right.key(0), right.key(0) + keySize_);
    if (!right.isLeaf())
        right.clearKey(0);
    int32_t rightPageNo = right.pageNo();
    separator.resize(keySize_ + IndexNode::kChildRefSize);
    writeLE<int32_t>(separator.data() + keySize_, rightPageNo);
    path[level - 1].pos += 1;
    insertAt(path, level - 1, std::move(separator));
}

// The root keeps its page number: its entries move to two new children and it becomes an
// inner node over them.
void BTree::splitRoot(IndexNode& root) {
    uint32_t count = root.count();
    uint32_t half = count / 2;
    bool leaf = root.isLeaf();
    IndexNode left = newNode(leaf);
    IndexNode right = newNode(leaf);
    left.appendEntries(root, 0, half);
    right.appendEntries(root, half, count - half);
    left.setRightSibling(right.pageNo());
    right.setLeftSibling(left.pageNo());
    std::vector<uint8_t> separator(right.key(0), right.key(0) + keySize_);
    if (!leaf)
        right.clearKey(0);
    root.format(true, false, keySize_);
    std::vector<uint8_t> entry(keySize_ + IndexNode::kChildRefSize, 0);
    writeLE<int32_t>(entry.data() + keySize_, left.pageNo());
    root.insertEntry(0, entry.data());
    std::memcpy(entry.data(), separator.data(), keySize_);
    writeLE<int32_t>(entry.data() + keySize_, right.pageNo());
    root.insertEntry(1, entry.data());
}

// The first key under path[level] changed: rewrite the separator of the nearest ancestor
// entry that is not a first entry.
void BTree::propagateFirstKey(const Path& path, size_t level, const uint8_t* key) {
    std::vector<uint8_t> copy(key, key + keySize_);
    for (size_t l = level; l-- > 0;) {
        if (path[l].pos > 0) {
            node(path[l].pageNo).setKey(path[l].pos, copy.data());
            return;
        }
    }
}

bool BTree::descendToEqual(const EntryOrder& order, Path& path,
                           std::optional<IndexNode>& leaf) const {
    path = descend(order, &leaf);
    if (!stepPastLeafEnd(path, leaf))
        return false;
    const uint32_t pos = path.back().pos;
    return pos < leaf->count() && order.compare(leaf->key(pos), leaf->ref(pos)) == 0;
}

bool BTree::remove(const EntryOrder& order) {
    std::optional<IndexNode> leaf;
    Path path;
    if (!descendToEqual(order, path, leaf))
        return false;
    ++changes_;
    removeAt(path, path.size() - 1);
    return true;
}

bool BTree::setRef(const EntryOrder& order, const uint8_t* ref) {
    std::optional<IndexNode> leaf;
    Path path;
    if (!descendToEqual(order, path, leaf))
        return false;
    leaf->setRef(path.back().pos, ref);
    return true;
}

void BTree::removeAt(Path& path, size_t level) {
    IndexNode n = node(path[level].pageNo);
    uint32_t pos = path[level].pos;
    std::vector<uint8_t> newFirst;
    if (pos == 0 && n.count() > 1)
        newFirst.assign(n.key(1), n.key(1) + keySize_);
    n.removeEntry(pos);
    if (level == 0) {
        if (!n.isLeaf() && pos == 0 && n.count() > 0)
            n.clearKey(0);
        collapseRoot();
        return;
    }
    if (!newFirst.empty()) {
        if (!n.isLeaf())
            n.clearKey(0);
        propagateFirstKey(path, level, newFirst.data());
    }
    if (n.isUnderfull())
        rebalance(path, level);
}

// Merges an underfull node into its left sibling, or else takes in its right sibling,
// when the two fit one page; the emptied page is freed and its parent entry removed.
void BTree::rebalance(Path& path, size_t level) {
    IndexNode n = node(path[level].pageNo);
    auto absorb = [&](IndexNode& into, IndexNode& from) {
        uint32_t at = into.count();
        into.appendEntries(from, 0, from.count());
        // The first entry of an inner node stays keyless.
        if (!into.isLeaf() && from.count() > 0 && at > 0) {
            std::vector<uint8_t> first = subtreeFirstKey(from.child(0));
            into.setKey(at, first.data());
        }
        into.setRightSibling(from.rightSibling());
        if (from.rightSibling() >= 0)
            node(from.rightSibling()).setLeftSibling(into.pageNo());
        store_.removePage(from.pageNo());
    };
    if (n.leftSibling() >= 0) {
        IndexNode left = node(n.leftSibling());
        if (left.count() + n.count() <= left.capacity()) {
            absorb(left, n);
            removeAt(path, level - 1);
            return;
        }
    }
    if (n.rightSibling() >= 0) {
        IndexNode right = node(n.rightSibling());
        if (right.count() + n.count() <= n.capacity()) {
            Path rightPath = path;
            if (!stepRight(rightPath, level))
                indexError(nativeError::IndexPageNo, "Index error: invalid page number");
            absorb(n, right);
            removeAt(rightPath, level - 1);
        }
    }
}

// An inner root left with one child takes over that child's entries; the tree gets one
// level lower and the root keeps its page number.
void BTree::collapseRoot() {
    IndexNode root = node(root_);
    while (!root.isLeaf() && root.count() == 1) {
        IndexNode child = node(root.child(0));
        int32_t childPageNo = child.pageNo();
        root.format(true, child.isLeaf(), keySize_);
        root.appendEntries(child, 0, child.count());
        store_.removePage(childPageNo);
    }
}

std::vector<uint8_t> BTree::subtreeFirstKey(int32_t pageNo) const {
    IndexNode n = node(pageNo);
    for (int depth = 0; !n.isLeaf(); ++depth) {
        if (depth == kMaxDepth)
            raiseCorruption(n.pageNo(), "index tree too deep");
        n = node(innerNode(n).child(0));
    }
    if (n.count() == 0)
        indexError(nativeError::IndexPosition, "Index error: invalid position");
    return std::vector<uint8_t>(n.key(0), n.key(0) + keySize_);
}

BTreePosition BTree::lowerBound(const EntryOrder& order, Descent* descent) const {
    std::optional<IndexNode> leaf;
    Path path = descend(order, &leaf);
    BTreePosition p = path.back();
    if (descent)
        *descent = {std::move(path), changes_};
    if (p.pos < leaf->count())
        return p;
    return p.pos == 0 ? next({p.pageNo, 0}) : next({p.pageNo, p.pos - 1});
}

IndexNode BTree::firstLeaf() const {
    IndexNode n = node(root_);
    for (int depth = 0; !n.isLeaf(); ++depth) {
        if (depth == kMaxDepth)
            raiseCorruption(n.pageNo(), "index tree too deep");
        n = node(innerNode(n).child(0));
    }
    // Level walks start here; a first leaf with a left neighbour would let them run in a
    // circle.
    if (n.leftSibling() != -1)
        raiseCorruption(n.pageNo(), "index sibling links");
    return n;
}

IndexNode BTree::lastLeaf() const {
    IndexNode n = node(root_);
    for (int depth = 0; !n.isLeaf(); ++depth) {
        if (depth == kMaxDepth)
            raiseCorruption(n.pageNo(), "index tree too deep");
        n = node(innerNode(n).child(n.count() - 1));
    }
    if (n.rightSibling() != -1)
        raiseCorruption(n.pageNo(), "index sibling links");
    return n;
}

BTreePosition BTree::first() const {
    IndexNode n = firstLeaf();
    return n.count() ? BTreePosition{n.pageNo(), 0} : BTreePosition{};
}

BTreePosition BTree::last() const {
    IndexNode n = lastLeaf();
    return n.count() ? BTreePosition{n.pageNo(), n.count() - 1} : BTreePosition{};
}

BTreePosition BTree::next(BTreePosition p) const {
    if (!p.valid())
        return {};
    IndexNode n = node(p.pageNo);
    if (p.pos + 1 < n.count())
        return {p.pageNo, p.pos + 1};
    while (n.rightSibling() >= 0) {
        n = rightOf(n);
        if (n.count())
            return {n.pageNo(), 0};
    }
    return {};
}

BTreePosition BTree::prior(BTreePosition p) const {
    if (!p.valid())
        return {};
    if (p.pos > 0)
        return {p.pageNo, p.pos - 1};
    for (IndexNode n = node(p.pageNo); n.leftSibling() >= 0;) {
        n = leftOf(n);
        if (n.count())
            return {n.pageNo(), n.count() - 1};
    }
    return {};
}

IndexNode BTree::leafAt(BTreePosition p) const {
    IndexNode n = node(p.pageNo);
    if (!n.isLeaf() || p.pos >= n.count())
        indexError(nativeError::IndexPosition, "Index error: invalid position");
    return n;
}

std::vector<uint8_t> BTree::keyAt(BTreePosition p) const {
    IndexNode n = leafAt(p);
    return std::vector<uint8_t>(n.key(p.pos), n.key(p.pos) + keySize_);
}

std::vector<uint8_t> BTree::refAt(BTreePosition p) const {
    IndexNode n = leafAt(p);
    return std::vector<uint8_t>(n.ref(p.pos), n.ref(p.pos) + leafRefSize_);
}

void BTree::forEachLeaf(const std::function<bool(const IndexNode&)>& visit) const {
    IndexNode n = firstLeaf();
    while (visit(n) && n.rightSibling() >= 0)
        n = rightOf(n);
}

uint64_t BTree::rankOf(BTreePosition p) const {
    uint64_t rank = 0;
    bool found = false;
    forEachLeaf([&](const IndexNode& n) {
        if (n.pageNo() == p.pageNo)
            return !(found = true);
        rank += n.count();
        return true;
    });
    if (!found)
        indexError(nativeError::IndexPosition, "Index error: invalid position");
    return rank + p.pos;
}

BTreePosition BTree::atRank(uint64_t rank) const {
    BTreePosition at;
    forEachLeaf([&](const IndexNode& n) {
        if (rank < n.count()) {
            at = {n.pageNo(), static_cast<uint32_t>(rank)};
            return false;
        }
        rank -= n.count();
        return true;
    });
    return at;
}

namespace {

// Depth-first over the children; a damaged tree (a cycle, a page twice, a count beyond the
// page) is refused before any page is freed.
void collectTree(PageStore& store, int32_t pageNo, int depth, std::vector<int32_t>& pages) {
    if (depth > BTree::kMaxDepth)
        raiseCorruption(pageNo, "index tree too deep");
    IndexNode n(store, store.getPage(pageNo, PageType::TableIndex), 0);
    if (!n.isLeaf()) {
        if (n.keySize() == 0 || n.count() > n.capacity())
            raiseCorruption(pageNo, "index entry count");
        for (uint32_t i = 0; i < n.count(); ++i)
            collectTree(store, n.child(i), depth + 1, pages);
    }
    pages.push_back(pageNo);
}

void freeTree(PageStore& store, int32_t rootPageNo, bool keepRoot) {
    std::vector<int32_t> pages;
    collectTree(store, rootPageNo, 0, pages);
    std::set<int32_t> distinct(pages.begin(), pages.end());
    if (distinct.size() != pages.size())
        raiseCorruption(rootPageNo, "index page reached twice");
    for (int32_t pageNo : pages)
        if (!keepRoot || pageNo != rootPageNo)
            store.removePage(pageNo);
}

} // namespace

void BTree::clear() {
    ++changes_;
    freeTree(store_, root_, true);
    node(root_).format(true, true, keySize_);
}

void BTree::drop() {
    ++changes_;
    freeTree(store_, root_, false);
    root_ = -1;
}

void BTree::freePages(PageStore& store, int32_t rootPageNo) {
    freeTree(store, rootPageNo, false);
}

} // namespace korvane::engine
