/*
 * Checks cursor movement over an in-memory dataset: the current row, RecNo, Bof and Eof,
 * bookmarks, filtering, and reading rows without moving. Bof and Eof depend on how the cursor got
 * to an end, not just on its standing there, so they are compared along with the position. In an
 * open dataset RecNo counts visible rows from 1, and is 0 when there are none. One test has its
 * rows produced by a loader on first read, and another reads 10000 rows to show that readRecordAt
 * leaves the cursor and the events alone.
 */
#include "SitesFixture.h"

#include <functional>

namespace korvane::db::test {
namespace {

class Navigation : public testing::Test {
protected:
    void SetUp() override {
        defineSites(ds, {"a", "b", "c"});
        ds.Open();
    }
    std::string site() { return ds.FieldByName("Site").AsString(); }
    TMemDataSet ds;
};

TEST_F(Navigation, BofAndEofMarkTheEnds) {
    struct Step {
        const char* name;
        std::function<void(TDataSet&)> move;
        std::string site;
        bool bof;
        bool eof;
    };
    // Run in sequence on one dataset, so a step starts where the one before it ended; NextAtEnd,
    // for example, needs the cursor on c.
    const Step steps[] = {
        {"Open", [](TDataSet&) {}, "a", true, false},
        {"Next", [](TDataSet& d) { d.Next(); }, "b", false, false},
        {"Last", [](TDataSet& d) { d.Last(); }, "c", false, true},
        {"NextAtEnd", [](TDataSet& d) { d.Next(); }, "c", false, true},
        {"Prior", [](TDataSet& d) { d.Prior(); }, "b", false, false},
        {"First", [](TDataSet& d) { d.First(); }, "a", true, false},
        {"PriorAtStart", [](TDataSet& d) { d.Prior(); }, "a", true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.move(ds);
        EXPECT_EQ(site(), step.site);
        EXPECT_EQ(ds.Bof(), step.bof);
        EXPECT_EQ(ds.Eof(), step.eof);
    }
}

TEST_F(Navigation, EmptyDataSetIsAtBothEnds) {
    TMemDataSet empty;
    defineSites(empty, {});
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_EQ(empty.RecNo(), 0);
    empty.Next();
    EXPECT_TRUE(empty.Eof());
    EXPECT_FALSE(empty.readRecordAt(1));
}

TEST_F(Navigation, MoveByStopsAtTheEnds) {
    struct Case {
        int from;
        int distance;
        int moved;
        int to;
        bool bof;
        bool eof;
    };
    // MoveBy sets Eof only on an attempt to pass the last row: from 1, a distance of 2 reaches row
    // 3 with Eof false, while 5 also stops at row 3 but returns 2 and sets Eof.
    const Case cases[] = {
        {1, 2, 2, 3, false, false},  {1, 5, 2, 3, false, true},  {3, -1, -1, 2, false, false},
        {2, -4, -1, 1, true, false}, {2, 0, 0, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.distance);
        // Also clears the flags left by the case before: the last case expects Bof false after one
        // that set it.
        ds.SetRecNo(c.from);
        EXPECT_EQ(ds.MoveBy(c.distance), c.moved);
        EXPECT_EQ(ds.RecNo(), c.to);
        EXPECT_EQ(ds.Bof(), c.bof);
        EXPECT_EQ(ds.Eof(), c.eof);
    }
}

TEST_F(Navigation, BookmarksSurviveInsertsAndDeletesOfOtherRecords) {
    ds.Last();
    TBookmark c = ds.GetBookmark();
    ds.First();
    TBookmark a = ds.GetBookmark();
    ds.Insert();
    ds.FieldByName("Site").SetAsString("0");
    ds.Post();
    TBookmark zero = ds.GetBookmark();
    ds.GotoBookmark(a);
    // The rows were 0, a, b, c; without a they are 0, b, c, which puts c at RecNo 3.
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(a));
    ASSERT_TRUE(ds.BookmarkValid(c));
    ds.GotoBookmark(c);
    EXPECT_EQ(site(), "c");
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_LT(ds.CompareBookmarks(zero, c), 0);
    EXPECT_GT(ds.CompareBookmarks(c, zero), 0);
    EXPECT_EQ(ds.CompareBookmarks(c, c), 0);
    // An empty bookmark sorts before a real one and is not valid.
    EXPECT_LT(ds.CompareBookmarks({}, c), 0);
    EXPECT_FALSE(ds.BookmarkValid({}));
}

TEST_F(Navigation, FilterHidesRecordsAndRecordCountFollows) {
    ds.Close();
    TMemDataSet sites;
    defineSites(sites, {});
    for (auto [name, category] : {std::pair{"a", "01"}, {"b", "02"}, {"c", "01"}, {"d", "02"}})
        sites.addStoredRecord({name, category});
    sites.OnFilterRecord = [](TDataSet& d, bool& accept) {
        accept = d.FieldByName("Category").AsString() == "01";
    };
    sites.Open();
    sites.Last();
    int scrolls = 0;
    sites.AfterScroll = [&](TDataSet&) { ++scrolls; };
    // The cursor is on d, which the filter hides, so switching it on must move.
    sites.SetFiltered(true);
    EXPECT_EQ(scrolls, 1); // moved to the first visible record
    EXPECT_EQ(sites.FieldByName("Site").AsString(), "a");
    EXPECT_EQ(sites.RecordCount(), 2);
    EXPECT_EQ(siteNames(sites), (std::vector<std::string>{"a", "c"}));
    sites.Last();
    // RecNo counts visible rows: c is the third stored row but number 2 here.
    EXPECT_EQ(sites.RecNo(), 2);
    EXPECT_EQ(sites.readRecordAt(2), (RowValues{"c", "01"}));
    sites.Close();
    sites.Open(); // a filter set beforehand applies from the open on
    EXPECT_EQ(sites.RecordCount(), 2);
    sites.SetFiltered(false);
    EXPECT_EQ(sites.RecordCount(), 4);
    EXPECT_EQ(siteNames(sites), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Records made by a loader when first read, as a query's result handed to a dataset.
class LoadedSites : public TMemDataSet {
public:
    using TMemDataSet::replaceStoredRecords;
};

TEST(LoadedRecords, AreMadeOnceWhenFirstReadAndAFilterSeesThem) {
    const std::vector<RecordBuffer> stored = {{"a", "01"}, {"b", "02"}, {"c", "01"}, {"d", "02"}};
    std::vector<size_t> loads;
    LoadedSites sites;
    defineSites(sites, {});
    // The loader gets a zero-based index and may run as late as the filter below, so stored and
    // loads must outlive sites; they are declared before it.
    sites.replaceStoredRecords(stored.size(), [&](size_t i) {
        loads.push_back(i);
        return stored[i];
    });
    sites.Open();
    EXPECT_EQ(sites.RecordCount(), 4);
    sites.Last();
    EXPECT_EQ(sites.FieldByName("Site").AsString(), "d");
    // Open reads the first row and Last the fourth; the count of 4 comes from the given size
    // without loading anything.
    EXPECT_EQ(loads, (std::vector<size_t>{0, 3}));

    sites.OnFilterRecord = [](TDataSet& d, bool& accept) {
        accept = d.FieldByName("Category").AsString() == "01";
    };
    sites.SetFiltered(true);
    EXPECT_EQ(siteNames(sites), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(sites.readRecordAt(2), (RowValues{"c", "01"}));
    // The filter needs the Category of all rows, so 1 and 2 are loaded now; 0 and 3 are kept from
    // before.
    EXPECT_EQ(loads, (std::vector<size_t>{0, 3, 1, 2}));
}

TEST_F(Navigation, RefreshStaysOnTheCurrentRecord) {
    ds.Next();
    ds.Refresh();
    EXPECT_EQ(site(), "b");
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST(ReadRecordAt, ReadsAnyRowWithoutMovingOrNotifying) {
    TMemDataSet ds;
    defineSites(ds, {});
    for (int i = 1; i <= 10000; ++i)
        ds.addStoredRecord({"site " + std::to_string(i)});
    ds.Open();
    ds.SetRecNo(5000);
    int events = 0;
    // Hooked up after Open and SetRecNo, so that events of those calls are not counted.
    ds.AfterScroll = ds.BeforeScroll = [&](TDataSet&) { ++events; };
    TDataSource source;
    source.SetDataSet(&ds);
    source.OnDataChange = [&](TDataSource&, TField*) { ++events; };
    for (int recNo = 1; recNo <= 10000; ++recNo) {
        std::optional<RowValues> row = ds.readRecordAt(recNo);
        ASSERT_TRUE(row);
        ASSERT_EQ((*row)[0], "site " + std::to_string(recNo));
    }
    TBookmark picked = ds.bookmarkAt(7);
    EXPECT_TRUE(ds.bookmarkAt(10001).empty());
    EXPECT_FALSE(ds.readRecordAt(10001));
    EXPECT_FALSE(ds.readRecordAt(0));
    EXPECT_EQ(ds.RecNo(), 5000);
    EXPECT_EQ(ds.FieldByName("Site").AsString(), "site 5000");
    EXPECT_EQ(events, 0);
    ds.GotoBookmark(picked);
    EXPECT_EQ(ds.FieldByName("Site").AsString(), "site 7");
}

} // namespace
} // namespace korvane::db::test
