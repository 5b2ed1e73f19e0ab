/*
 * Checks which events a dataset fires for each operation and in what order, and that an exception
 * thrown from a Before event stops the operation. The first test is a table: each case prepares an
 * open dataset of three sites, starts an EventLog, runs one action and compares the complete list
 * of names, so an extra event fails as surely as a missing one. The second test puts a throwing
 * handler on one event at a time and looks at the state and the records afterwards.
 */
#include "SitesFixture.h"

#include <functional>

namespace korvane::db::test {
namespace {

using Step = std::function<void(TMemDataSet&)>;

// An empty expected list is a real check: it states that the action fires nothing at all.
struct EventCase {
    const char* name;
    Step setup; // runs on the open dataset, before recording starts
    Step action;
    std::vector<std::string> expected;
};

// Names the case where a failure reports its parameter.
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

// Leaves the dataset as Open() left it, browsing and without an edit begun.
void nothing(TMemDataSet&) {}
void edit(TMemDataSet& ds) {
    ds.Edit();
}
// The assignment is what separates this from edit: leaving a changed row posts it, while leaving
// an unchanged one cancels the edit.
void editAndChange(TMemDataSet& ds) {
    ds.Edit();
    ds.FieldByName("Site").SetAsString("changed");
}

// Carries the bookmark from the setup of the GotoBookmark case to its action. The two lambdas
// capture nothing, so they need a variable outside both.
TBookmark firstBookmark;

const std::vector<std::string> kScroll = {"BeforeScroll", "AfterScroll"};

class DataSetEvents : public testing::TestWithParam<EventCase> {};

TEST_P(DataSetEvents, FireInOrder) {
    TMemDataSet ds;
    defineSites(ds, {"a", "b", "c"});
    ds.Open();
    GetParam().setup(ds);
    // The log starts only after the setup, so the events of the setup's own Close, Edit or Last do
    // not appear in the result.
    EventLog log(ds);
    GetParam().action(ds);
    EXPECT_EQ(log.events, GetParam().expected);
}

// A pending edit is settled before the operation that leaves the row: Next from a changed row
// gives the two Post events and then the two Scroll events. Insert, Append and Delete interleave
// with scrolling, so that BeforeScroll comes after their own Before event and AfterScroll is last.
// Two cases are easy to get wrong: Delete on a row still being inserted only cancels it and fires
// no Delete events, and Close on a changed row drops the change without Post or Cancel events.
INSTANTIATE_TEST_SUITE_P(
    Operations, DataSetEvents,
    testing::Values(
        EventCase{"Open",
                  [](TMemDataSet& ds) { ds.Close(); },
                  [](TMemDataSet& ds) { ds.Open(); },
                  {"BeforeOpen", "AfterOpen"}},
        EventCase{
            "Close", nothing, [](TMemDataSet& ds) { ds.Close(); }, {"BeforeClose", "AfterClose"}},
        EventCase{"OpenWhenOpen", nothing, [](TMemDataSet& ds) { ds.Open(); }, {}},
        EventCase{"Next", nothing, [](TMemDataSet& ds) { ds.Next(); }, kScroll},
        EventCase{"Last", nothing, [](TMemDataSet& ds) { ds.Last(); }, kScroll},
        EventCase{"GotoBookmark",
                  [](TMemDataSet& ds) {
                      firstBookmark = ds.GetBookmark();
                      // Moves away from the bookmarked first row, so that going back to it is a
                      // real move.
                      ds.Last();
                  },
                  [](TMemDataSet& ds) { ds.GotoBookmark(firstBookmark); }, kScroll},
        EventCase{"Insert",
                  nothing,
                  [](TMemDataSet& ds) { ds.Insert(); },
                  {"BeforeInsert", "BeforeScroll", "AfterInsert", "AfterScroll"}},
        EventCase{"Append",
                  nothing,
                  [](TMemDataSet& ds) { ds.Append(); },
                  {"BeforeInsert", "BeforeScroll", "AfterInsert", "AfterScroll"}},
        EventCase{"Edit", nothing, edit, {"BeforeEdit", "AfterEdit"}},
        EventCase{"EditWhenEditing", edit, edit, {}},
        EventCase{
            "Post", editAndChange, [](TMemDataSet& ds) { ds.Post(); }, {"BeforePost", "AfterPost"}},
        EventCase{"Cancel",
                  editAndChange,
                  [](TMemDataSet& ds) { ds.Cancel(); },
                  {"BeforeCancel", "AfterCancel"}},
        EventCase{"CancelInBrowse", nothing, [](TMemDataSet& ds) { ds.Cancel(); }, {}},
        EventCase{"Delete",
                  nothing,
                  [](TMemDataSet& ds) { ds.Delete(); },
                  {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        EventCase{"DeleteWhileInserting",
                  [](TMemDataSet& ds) { ds.Insert(); },
                  [](TMemDataSet& ds) { ds.Delete(); },
                  {"BeforeCancel", "AfterCancel"}},
        EventCase{"NextOffChangedRow",
                  editAndChange,
                  [](TMemDataSet& ds) { ds.Next(); },
                  {"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        EventCase{"NextOffUnchangedRow",
                  edit,
                  [](TMemDataSet& ds) { ds.Next(); },
                  {"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
        EventCase{"InsertOffChangedRow",
                  editAndChange,
                  [](TMemDataSet& ds) { ds.Insert(); },
                  {"BeforePost", "AfterPost", "BeforeInsert", "BeforeScroll", "AfterInsert",
                   "AfterScroll"}},
        EventCase{"CloseDropsChanges",
                  editAndChange,
                  [](TMemDataSet& ds) { ds.Close(); },
                  {"BeforeClose", "AfterClose"}}),
    [](const testing::TestParamInfo<EventCase>& testCase) { return testCase.param.name; });

// The refused operation must leave the dataset as it was: still in dsEdit after a refused Post, so
// that the typed change is not lost, and in dsBrowse for the others.
TEST(DataSetEvents, ExceptionFromBeforeEventCancelsOperation) {
    struct Case {
        const char* name;
        // A pointer to the event member lets one loop install the handler on a different event for
        // each case.
        TDataSet::DataSetEvent TDataSet::*event;
        Step action;
        TDataSetState stateAfter;
        std::vector<std::string> sitesAfter;
    };
    auto refuse = [](TDataSet&) { throw Exception("refused"); };
    const Case cases[] = {
        {"BeforePost",
         &TDataSet::BeforePost,
         editAndChange,
         TDataSetState::dsEdit,
         {"a", "b", "c"}},
        {"BeforeDelete",
         &TDataSet::BeforeDelete,
         [](TMemDataSet& ds) { ds.Delete(); },
         TDataSetState::dsBrowse,
         {"a", "b", "c"}},
        {"BeforeInsert",
         &TDataSet::BeforeInsert,
         [](TMemDataSet& ds) { ds.Insert(); },
         TDataSetState::dsBrowse,
         {"a", "b", "c"}},
        {"BeforeEdit", &TDataSet::BeforeEdit, edit, TDataSetState::dsBrowse, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemDataSet ds;
        defineSites(ds, {"a", "b", "c"});
        ds.Open();
        ds.*c.event = refuse;
        // For BeforePost the action only prepares the changed row and must pass without an
        // exception; the Post() after it is the refused call. In the other cases the action itself
        // is refused.
        if (c.event == &TDataSet::BeforePost) {
            c.action(ds);
            EXPECT_THROW(ds.Post(), Exception);
        } else {
            EXPECT_THROW(c.action(ds), Exception);
        }
        EXPECT_EQ(ds.State(), c.stateAfter);
        // Drops the edit still pending in the BeforePost case, so that "changed" cannot show among
        // the names. In dsBrowse it does nothing.
        ds.Cancel();
        // The handler goes before the names are read, so that it cannot interfere with the
        // reading.
        ds.*c.event = nullptr;
        EXPECT_EQ(siteNames(ds), c.sitesAfter);
    }
}

} // namespace
} // namespace korvane::db::test
