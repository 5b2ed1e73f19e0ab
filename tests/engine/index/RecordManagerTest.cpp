/*
 * Checks how records are placed on pages, addressed by page and slot, counted and walked. Most
 * tests add records straight through the record manager, then compare addresses, natural order and
 * the counters, and let the table's integrity check confirm that pages, page index and counts
 * agree. The table used has room for four records on a page, and the expected addresses and page
 * counts below follow from that.
 */
#include "TableFixture.h"
#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"

#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using test::TableFixture;

class RecordManagerTest : public ::testing::Test {
protected:
    // The address comes back through the second argument. The check is an EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value.
    TABSPageItemID add(const std::string& site) {
        TABSPageItemID id;
        auto r = t.record(site);
        EXPECT_TRUE(t.records().addRecord(r.data(), id));
        return id;
    }

    // Follows nextRecord until it gives nothing. The site is dereferenced without a check, so the
    // tests using this must give their records a site.
    std::vector<std::string> naturalOrder() {
        std::vector<std::string> sites;
        for (auto id = t.records().firstRecord(); id; id = t.records().nextRecord(*id))
            sites.push_back(*t.siteOf(*id));
        return sites;
    }

    TableFixture t;
};

TEST_F(RecordManagerTest, FifthPasswordsRecordGoesToASecondPage) {
    std::vector<TABSPageItemID> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(add("site" + std::to_string(i)));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ids[i], (TABSPageItemID{ids[0].pageNo, static_cast<uint16_t>(i)}));
    EXPECT_NE(ids[4].pageNo, ids[0].pageNo);
    EXPECT_EQ(ids[4].itemNo, 0);
    EXPECT_EQ(t.counters().recordCount, 5u);
    // The state moves by one for each change, so after five inserts it equals the record count;
    // later updates and deletes make the two part.
    EXPECT_EQ(t.counters().tableState, 5u);
    EXPECT_EQ(t.records().pageIndex().countOf(ids[0].pageNo), 4);
    EXPECT_EQ(t.records().pageIndex().countOf(ids[4].pageNo), 1);
    EXPECT_TRUE(t.table().checkIntegrity().empty());
}

// The table state wraps as the header's State does; a record count that cannot grow
// refuses the record before anything of it is written.
TEST_F(RecordManagerTest, CountersAtTheirMaximumWrapOrRefuse) {
    const TABSPageItemID id = add("first");
    // The counters are set by hand to reach their limits without two billion posts. The update
    // then takes the state from INT32_MAX to 0, not to a negative number.
    t.counters().tableState = INT32_MAX;
    auto changed = t.record("changed");
    ASSERT_TRUE(t.records().updateRecord(changed.data(), id));
    EXPECT_EQ(t.counters().tableState, 0);

    t.counters().recordCount = INT32_MAX;
    const size_t pages = t.store().pagesInUse();
    auto second = t.record("second");
    TABSPageItemID secondId;
    try {
        t.records().addRecord(second.data(), secondId);
        ADD_FAILURE() << "a record past the count's limit was added";
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), nativeError::CounterLimit) << e.what();
    }
    EXPECT_EQ(t.counters().recordCount, INT32_MAX);
    EXPECT_EQ(t.counters().tableState, 0);
    EXPECT_EQ(t.store().pagesInUse(), pages);
    // The walk goes over the pages and is not misled by the false record count, so a stray second
    // record would show here.
    EXPECT_EQ(naturalOrder(), std::vector<std::string>{"changed"});
}

TEST_F(RecordManagerTest, NaturalOrderAndRecordNumbersFollowPagesAndSlots) {
    std::vector<TABSPageItemID> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(add(std::string(1, static_cast<char>('a' + i))));
    // Four to a page, the letters lie as a-d, e-h and i-j. Removing b and f leaves a gap in the
    // first page and one in the second that both directions have to step over.
    ASSERT_TRUE(t.records().deleteRecord(ids[1]));
    ASSERT_TRUE(t.records().deleteRecord(ids[5]));
    std::vector<std::string> expected{"a", "c", "d", "e", "g", "h", "i", "j"};
    EXPECT_EQ(naturalOrder(), expected);

    std::vector<std::string> backwards;
    for (auto id = t.records().lastRecord(); id; id = t.records().priorRecord(*id))
        backwards.push_back(*t.siteOf(*id));
    EXPECT_EQ(backwards, std::vector<std::string>(expected.rbegin(), expected.rend()));

    // Record numbers start at 1 and count live records, so after the deletes number 2 is "c", not
    // the empty slot of "b". Each number is turned into an address and back.
    for (uint32_t recNo = 1; recNo <= expected.size(); ++recNo) {
        TABSPageItemID id = t.records().setRecNo(recNo);
        EXPECT_EQ(t.siteOf(id), expected[recNo - 1]);
        EXPECT_EQ(t.records().getRecNo(id), recNo);
    }
    // Navigation goes on from a record deleted under the cursor.
    EXPECT_EQ(t.siteOf(*t.records().nextRecord(ids[5])), "g");
    EXPECT_EQ(t.siteOf(*t.records().priorRecord(ids[5])), "e");
    try {
        t.records().setRecNo(9);
        FAIL();
    } catch (const EABSException& e) {
        EXPECT_EQ(e.Text(), "Cannot set RecNo greater than RecordCount");
    }
}

TEST_F(RecordManagerTest, EmptiedPageIsFreedAndItsSlotsAreNotListed) {
    // Nine records fill pages with s0-s3 and s4-s7 and start a third with s8. Deleting s4 to s7
    // empties the middle page, so the walk must go from the first page to the third.
    std::vector<TABSPageItemID> ids;
    for (int i = 0; i < 9; ++i)
        ids.push_back(add("s" + std::to_string(i)));
    size_t pagesBefore = t.store().pagesInUse();
    for (int i = 4; i < 8; ++i)
        ASSERT_TRUE(t.records().deleteRecord(ids[i]));
    EXPECT_EQ(t.store().pagesInUse(), pagesBefore - 1);
    EXPECT_FALSE(t.records().pageIndex().countOf(ids[4].pageNo));
    // An address on a freed page is reported by a false result from both delete and update, not by
    // an exception.
    EXPECT_FALSE(t.records().deleteRecord(ids[4]));
    auto r = t.record("x");
    EXPECT_FALSE(t.records().updateRecord(r.data(), ids[4]));
    EXPECT_EQ(naturalOrder(), (std::vector<std::string>{"s0", "s1", "s2", "s3", "s8"}));
    // The next record fills the free slot of the last page.
    EXPECT_EQ(add("new"), (TABSPageItemID{ids[8].pageNo, 1}));
    EXPECT_EQ(t.counters().recordCount, 6u);
    EXPECT_TRUE(t.table().checkIntegrity().empty());
}

TEST_F(RecordManagerTest, UpdateKeepsTheAddressAndDeleteLeavesAFreeSlot) {
    TABSPageItemID a = add("a");
    TABSPageItemID b = add("b");
    add("c");
    auto r = t.record("b2");
    ASSERT_TRUE(t.records().updateRecord(r.data(), b));
    EXPECT_EQ(t.siteOf(b), "b2");
    ASSERT_TRUE(t.records().deleteRecord(a));
    EXPECT_EQ(add("d"), a); // lowest free slot
    // Three inserts, an update, a delete and another insert make six changes.
    EXPECT_EQ(t.counters().tableState, 6u);
}

TEST_F(RecordManagerTest, GetRecordBufferWalksFromEitherEnd) {
    add("a");
    add("b");
    auto buffer = t.layout().newRecord();
    TABSNavigationInfo info;
    info.buffer = buffer.data();
    // Set once before the loop: the first grmNext then gives the first record, and the following
    // calls go on from the position that info carries between them.
    info.firstPosition = true;
    std::vector<std::string> seen;
    for (info.mode = TABSGetRecordMode::grmNext;;) {
        t.records().getRecordBuffer(info);
        if (info.result != TABSGetRecordResult::grrOK)
            break;
        seen.push_back(*t.layout().getString(buffer.data(), 0));
    }
    EXPECT_EQ(info.result, TABSGetRecordResult::grrEOF);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

    // Resetting clears the old position and result but also the buffer pointer, which is why it is
    // set again.
    info = {};
    info.buffer = buffer.data();
    info.lastPosition = true;
    info.mode = TABSGetRecordMode::grmPrior;
    t.records().getRecordBuffer(info);
    EXPECT_EQ(info.result, TABSGetRecordResult::grrOK);
    EXPECT_EQ(t.layout().getString(buffer.data(), 0), "b");
    info.mode = TABSGetRecordMode::grmCurrent;
    t.records().getRecordBuffer(info);
    EXPECT_EQ(info.result, TABSGetRecordResult::grrOK);
    // The navigation info still names the record after it is deleted, and reading the current
    // record must then give an error, not the old contents left in the buffer.
    ASSERT_TRUE(t.records().deleteRecord(info.recordID));
    t.records().getRecordBuffer(info);
    EXPECT_EQ(info.result, TABSGetRecordResult::grrError);
}

TEST_F(RecordManagerTest, EmptyAndRebuildRestoreConsistentCounts) {
    for (int i = 0; i < 7; ++i)
        add("s" + std::to_string(i));
    t.counters().recordCount = 99; // a damaged counter
    EXPECT_FALSE(t.table().checkIntegrity().empty());
    t.records().rebuildRecordPageIndex();
    EXPECT_EQ(t.counters().recordCount, 7u);
    EXPECT_TRUE(t.table().checkIntegrity().empty());
    // Seven records take two record pages, four and three, so what remains after subtracting them
    // is the page index. Emptying the table must free exactly those two.
    size_t indexPages = t.store().pagesInUse() - 2;
    t.records().empty();
    EXPECT_EQ(t.store().pagesInUse(), indexPages);
    EXPECT_EQ(t.counters().recordCount, 0u);
    EXPECT_FALSE(t.records().firstRecord());
    EXPECT_TRUE(t.table().checkIntegrity().empty());
}

TEST_F(RecordManagerTest, AFullRecordPageRefusesAnotherRecord) {
    TABSPageItemID id = add("a");
    for (int i = 1; i < 4; ++i)
        add("s" + std::to_string(i));
    RecordPage page(t.store(), t.store().getPage(id.pageNo, PageType::TableRecord),
                    t.records().slotsPerPage(), t.layout().recordSize());
    // With no slot free, lowestFreeSlot gives the slot count, one past the last valid slot.
    // Passing that on to store must raise the error and not write behind the slots.
    ASSERT_EQ(page.lowestFreeSlot(), page.slotCount());
    auto r = t.record("x");
    try {
        page.store(page.lowestFreeSlot(), r.data());
        FAIL();
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), 20141u);
        EXPECT_EQ(e.Text(), "Cannot add record to page. Page is full");
    }
}

TEST(RecordManagerLayoutTest, RecordTooLargeForAPageIsRefused) {
    try {
        // The fixture is built inside the try because its constructor is what throws: a text of
        // 4100 needs 4101 bytes plus one for the null bitmap, more than a page can hold.
        test::TableFixture t({{"Big", 1, TABSAdvancedFieldType::aftString, 4100}});
        FAIL();
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), 20174u);
    }
}

} // namespace
} // namespace korvane::engine
