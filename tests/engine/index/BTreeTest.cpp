/*
 * Drives the B-tree through the record page index, which maps a page number to a count of records,
 * on pages so small that trees grow deep quickly. A long random run is compared with a std::map,
 * while the other tests use fixed keys whose ranks, counts and neighbours can be worked out by
 * hand. Two tests go beneath the index: one inserts at a remembered descent, the other overwrites
 * links inside nodes to see the structure check report them. Each test has its own store, so page
 * counts and damage stay within it.
 */
#include "engine/btree/BTree.h"

#include "engine/btree/RecordPageIndex.h"
#include "engine/btree/TemporaryPageStore.h"
#include "engine/errors/ABSException.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace korvane::engine {
namespace {

// Pages that hold 4 leaf entries and 3 inner entries, so a few hundred keys make a deep
// tree and every split, merge and root change is exercised.
constexpr uint32_t kTinyPageData = IndexNode::kHeaderSize + 4 * 6;

std::vector<std::string> structureProblems(const TABSBTreeRecordPageIndex& index) {
    std::vector<std::string> problems;
    index.tree().checkStructure("tree", problems);
    return problems;
}

// Counts levels by following the first child down to a leaf, so a root that is itself a leaf gives
// 1. One path is enough only because the leaves of a sound tree lie equally deep.
int depthOf(const BTree& tree) {
    int depth = 1;
    for (IndexNode n = tree.node(tree.rootPageNo()); !n.isLeaf(); n = tree.node(n.child(0)))
        ++depth;
    return depth;
}

class BTreeRandomTest : public ::testing::TestWithParam<uint32_t> {};

// The map holds what the index should hold after each step. An absent key is added two times in
// three; a present one is removed three times in four and otherwise added again, which must throw
// and change nothing. With 400 keys this settles at a little under half of them present, so
// inserts and removals keep alternating.
TEST_P(BTreeRandomTest, InsertsAndRemovesKeepEveryInvariant) {
    TemporaryPageStore store(kTinyPageData);
    int32_t root = TABSBTreeRecordPageIndex::create(store, 1);
    TABSBTreeRecordPageIndex index(store, 1, root);
    std::map<int32_t, uint16_t> model;
    std::mt19937 random(GetParam());
    int maxDepth = 0;
    for (int step = 0; step < 3000; ++step) {
        int32_t key = static_cast<int32_t>(random() % 400);
        bool present = model.count(key) > 0;
        if (!present && random() % 3 != 0) {
            uint16_t count = static_cast<uint16_t>(random() % 5);
            index.addPage(key, count);
            model[key] = count;
        } else if (present && random() % 4 == 0) {
            EXPECT_THROW(index.addPage(key, 1), EABSException) << key;
        } else if (present) {
            index.removePage(key);
            model.erase(key);
        }
        maxDepth = std::max(maxDepth, depthOf(index.tree()));
        // Depth is taken at every step, but the full structure and content comparison walks the
        // whole tree and runs at every tenth.
        if (step % 10 != 0)
            continue;
        ASSERT_EQ(structureProblems(index), std::vector<std::string>{}) << "step " << step;
        std::vector<TABSBTreeRecordPageIndex::Entry> expected;
        for (auto [k, c] : model)
            expected.push_back({k, c});
        ASSERT_EQ(index.entries(), expected) << "step " << step;
    }
    // Four levels hold at most 3 * 3 * 3 * 4 = 108 entries, so a run that passes this count must
    // reach a fifth.
    EXPECT_GE(maxDepth, 5);
    // The root keeps its page number through splits and merges, so the number returned by create
    // stays good for opening the index.
    EXPECT_EQ(index.rootPageNo(), root);
    while (!model.empty()) {
        index.removePage(model.begin()->first);
        model.erase(model.begin());
    }
    EXPECT_EQ(structureProblems(index), std::vector<std::string>{});
    EXPECT_EQ(store.pagesInUse(), 1u); // merges freed every page but the root
    EXPECT_EQ(depthOf(index.tree()), 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BTreeRandomTest, ::testing::Values(42u, 7u, 2026u, 99u));

// Orders 4-byte keys as integers.
class IntOrder : public EntryOrder {
public:
    explicit IntOrder(int32_t key) : key_(key) {}
    // The result is the searched key against the stored one: negative when the searched key comes
    // first. Swapping the two would send every descent the wrong way.
    int compare(const uint8_t* key, const uint8_t*) const override {
        int32_t stored = 0;
        std::memcpy(&stored, key, sizeof stored);
        return key_ < stored ? -1 : key_ > stored ? 1 : 0;
    }

private:
    int32_t key_;
};

// A descent's place is good only while the tree is as the descent found it: an insert
// there after another change would put the entry out of order, so it trips an assertion.
TEST(BTreeTest, AnInsertAtADescentMadeBeforeAChangeTripsTheAssertion) {
    TemporaryPageStore store(kTinyPageData);
    BTree tree(store, 1, 4, 2, BTree::create(store, 1, 4));
    const uint8_t ref[2] = {};
    auto key = [](int32_t k) {
        std::array<uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &k, sizeof k);
        return bytes;
    };
    const auto five = key(5);
    BTree::Descent stale;
    // Records the way to where 5 belongs in the still empty tree; the insert of 7 below then makes
    // that record out of date.
    tree.lowerBound(IntOrder(5), &stale);
    tree.insert(key(7).data(), ref, IntOrder(7));
    // The death test runs its statement in a child process, so the tree here still holds only 7
    // afterwards and the fresh descent can place 5 before it.
    EXPECT_DEATH(tree.insertAtDescent(stale, five.data(), ref),
                 "the tree changed since the descent");
    BTree::Descent fresh;
    tree.lowerBound(IntOrder(5), &fresh);
    tree.insertAtDescent(fresh, five.data(), ref);
    EXPECT_EQ(tree.keyAt(tree.first()), std::vector<uint8_t>(five.begin(), five.end()));
}

// Keys 1000 down to 10 go in falling order, so each new one becomes the first entry of the tree.
// The counts run from 1 to 3 and no page is empty, which makes the running total in records the
// rank of a record on the page being visited.
TEST(BTreeTest, SiblingWalksRanksAndCountsAgreeAcrossLeaves) {
    TemporaryPageStore store(kTinyPageData);
    TABSBTreeRecordPageIndex index(store, 1, TABSBTreeRecordPageIndex::create(store, 1));
    for (int32_t k = 100; k > 0; --k)
        index.addPage(k * 10, static_cast<uint16_t>(k % 3 + 1));
    const BTree& tree = index.tree();
    uint64_t rank = 0, records = 0;
    for (BTreePosition p = tree.first(); p.valid(); p = tree.next(p), ++rank) {
        ASSERT_EQ(tree.rankOf(p), rank);
        ASSERT_EQ(tree.atRank(rank), p);
        int32_t pageNo = readLE<int32_t>(tree.keyAt(p).data());
        EXPECT_EQ(pageNo, static_cast<int32_t>((rank + 1) * 10));
        EXPECT_EQ(index.recordsBefore(pageNo), records);
        uint64_t r = records;
        EXPECT_EQ(index.pageOfRank(r)->pageNo, pageNo);
        records += readLE<uint16_t>(tree.refAt(p).data());
    }
    EXPECT_EQ(rank, 100u);
    // Ranks start at 0, so 100 entries end at rank 99.
    EXPECT_FALSE(tree.atRank(100).valid());
    uint64_t back = 0;
    for (BTreePosition p = tree.last(); p.valid(); p = tree.prior(p))
        ++back;
    EXPECT_EQ(back, 100u);
    // An in-place walk from a leaf's middle crosses leaves as next() does and stops when told.
    std::vector<int32_t> visited;
    // Rank 41 is page 420, as rank 0 is page 10. The callback returns false on its 30th entry, so
    // the walk covers pages 420 to 710.
    tree.forEachEntryFrom(tree.atRank(41), [&](const uint8_t* key, const uint8_t* ref) {
        visited.push_back(readLE<int32_t>(key));
        EXPECT_EQ(readLE<uint16_t>(ref), visited.back() / 10 % 3 + 1);
        return visited.size() < 30;
    });
    std::vector<int32_t> expected;
    for (int32_t k = 42; k < 72; ++k)
        expected.push_back(k * 10);
    EXPECT_EQ(visited, expected);
    visited.clear();
    // Only three entries remain from rank 97, and the callback never asks to stop, so the walk has
    // to end by itself at the last entry.
    tree.forEachEntryFrom(tree.atRank(97), [&](const uint8_t* key, const uint8_t*) {
        visited.push_back(readLE<int32_t>(key));
        return true;
    });
    EXPECT_EQ(visited, (std::vector<int32_t>{980, 990, 1000}));
    // Every entry's count can be set, the first entry of each leaf among them (a descent
    // for it ends past the last entry of the leaf before).
    for (int32_t k = 1; k <= 100; ++k)
        index.setCount(k * 10, static_cast<uint16_t>(k));
    for (int32_t k = 1; k <= 100; ++k)
        EXPECT_EQ(index.countOf(k * 10), k);
    // Page 15 was never added: setting a count must throw, not add an entry.
    EXPECT_THROW(index.setCount(15, 1), EABSException);
    EXPECT_EQ(index.next(500)->pageNo, 510);
    // The page asked about need not exist: 505 falls between 500 and 510.
    EXPECT_EQ(index.prior(505)->pageNo, 500);
    EXPECT_EQ(index.next(1000), std::nullopt);
}

TEST(BTreeTest, StructureCheckReportsBrokenLinksWithoutLooping) {
    TemporaryPageStore store(kTinyPageData);
    TABSBTreeRecordPageIndex index(store, 1, TABSBTreeRecordPageIndex::create(store, 1));
    for (int32_t k = 1; k <= 40; ++k)
        index.addPage(k, 1);
    const BTree& tree = index.tree();
    IndexNode root = tree.node(tree.rootPageNo());
    IndexNode firstChild = tree.node(root.child(0));
    // The change goes straight into the stored page, so the next structure check reads a first
    // child cut off from the sibling that still follows it.
    firstChild.setRightSibling(-1);
    auto problems = structureProblems(index);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("right sibling -1"), std::string::npos) << problems[0];

    uint8_t loop[4];
    writeLE<int32_t>(loop, tree.rootPageNo());
    root.setRef(1, loop); // a child pointer back to the root
    // The cut sibling link is still there and reported too, so the new problem is looked for at
    // the end of the list. A check that followed this pointer without remembering visited pages
    // would never finish.
    problems = structureProblems(index);
    EXPECT_NE(problems.back().find("reached twice"), std::string::npos) << problems.back();
}

TEST(BTreeTest, FreeSlotSearchLooksAtTheLastLeafThenTheFirst) {
    TemporaryPageStore store(kTinyPageData);
    TABSBTreeRecordPageIndex index(store, 1, TABSBTreeRecordPageIndex::create(store, 1));
    for (int32_t k = 1; k <= 20; ++k)
        index.addPage(k, 4);
    // Every page holds 4 records, so none has fewer than the limit of 4.
    EXPECT_EQ(index.findPageWithFreeSlot(4), -1);
    index.setCount(10, 3); // a middle leaf is not searched
    EXPECT_EQ(index.findPageWithFreeSlot(4), -1);
    index.setCount(3, 1);
    index.setCount(2, 1);
    EXPECT_EQ(index.findPageWithFreeSlot(4), 2); // the first leaf from its start
    // Pages 2 and 3 still have free slots, so an answer of 19 shows that the last leaf is tried
    // first. Page 20 is passed over because it is full.
    index.setCount(18, 0);
    index.setCount(19, 0);
    EXPECT_EQ(index.findPageWithFreeSlot(4), 19); // the last leaf from its end
}

} // namespace
} // namespace korvane::engine
