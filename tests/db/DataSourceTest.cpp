/*
 * Drives an in-memory dataset through a chain of calls and compares what reaches a data source's
 * listener or event handlers with an exact, ordered list of names. The dataset changes, the
 * attached source passes the change on, and the listener stores it as text in a vector that the
 * tests clear and compare. Further tests cover suppressed notifications, a disabled source and the
 * order in which source and dataset are destroyed.
 */
#include "SitesFixture.h"

#include <functional>

namespace korvane::db::test {
namespace {

class RecordingListener : public DataSourceListener {
public:
    void activeChanged() override { calls.push_back("active"); }
    void dataSetChanged() override { calls.push_back("dataset"); }
    void dataSetScrolled() override { calls.push_back("scrolled"); }
    void recordChanged(TField* field) override {
        calls.push_back("record:" + (field ? field->FieldName() : std::string("-")));
    }
    void stateChanged() override { calls.push_back("state"); }
    std::vector<std::string> calls;
};

class DataSourceFixture : public testing::Test {
protected:
    DataSourceFixture() {
        defineSites(ds, {"a", "b"});
        source.SetDataSet(&ds);
        source.addListener(listener);
    }
    // Members are destroyed in reverse order, the listener first, so it has to leave the source
    // here while both still exist.
    ~DataSourceFixture() override { source.removeListener(listener); }

    TMemDataSet ds;
    TDataSource source;
    RecordingListener listener;
};

using Step = std::function<void(TMemDataSet&)>;

TEST_F(DataSourceFixture, TellsListenersWhatChanged) {
    struct Case {
        const char* name;
        Step action;
        std::vector<std::string> calls;
    };
    // The rows share one dataset and depend on their order. With records a and b, Open stands on
    // a, the first Next reaches b, and the second has nowhere to go and reports nothing; Edit then
    // works on b.
    const Case cases[] = {
        {"Open", [](TMemDataSet& d) { d.Open(); }, {"active"}},
        {"Next", [](TMemDataSet& d) { d.Next(); }, {"scrolled"}},
        {"NextAtEnd", [](TMemDataSet& d) { d.Next(); }, {}},
        {"Edit", [](TMemDataSet& d) { d.Edit(); }, {"state"}},
        {"SetField",
         [](TMemDataSet& d) { d.FieldByName("Site").SetAsString("x"); },
         {"record:Site"}},
        {"Post", [](TMemDataSet& d) { d.Post(); }, {"state", "dataset"}},
        {"Insert", [](TMemDataSet& d) { d.Insert(); }, {"state", "dataset"}},
        {"Cancel", [](TMemDataSet& d) { d.Cancel(); }, {"state", "dataset"}},
        {"Delete", [](TMemDataSet& d) { d.Delete(); }, {"dataset"}},
        {"Refresh", [](TMemDataSet& d) { d.Refresh(); }, {"dataset"}},
        {"Close", [](TMemDataSet& d) { d.Close(); }, {"active"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.calls.clear();
        c.action(ds);
        EXPECT_EQ(listener.calls, c.calls);
    }
}

// Disabling nests: two calls need two enables, and the first enable still sends nothing. Post ends
// the edit begun in between, so the state is back where it was and only the data change is left to
// report.
TEST_F(DataSourceFixture, DisableControlsSuppressesThenSendsOneChange) {
    ds.Open();
    listener.calls.clear();
    ds.DisableControls();
    ds.DisableControls();
    ds.Next();
    ds.Edit();
    ds.FieldByName("Site").SetAsString("x");
    ds.Post();
    ds.First();
    ds.EnableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    EXPECT_TRUE(listener.calls.empty());
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(listener.calls, std::vector<std::string>{"dataset"});
}

// What is sent depends on the state before and after: closed to open gives only "active", while
// browsing to editing gives "state" followed by "dataset".
TEST_F(DataSourceFixture, DisableControlsAcrossOpenOrEditSendsWhatDiffers) {
    ds.DisableControls();
    ds.Open();
    ds.EnableControls();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"active"});
    listener.calls.clear();
    ds.DisableControls();
    ds.Edit();
    ds.EnableControls();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"state", "dataset"}));
}

TEST_F(DataSourceFixture, EventsReportDataAndStateChanges) {
    std::vector<std::string> seen;
    source.OnDataChange = [&](TDataSource&, TField* field) {
        seen.push_back("data:" + (field ? field->FieldName() : std::string("-")));
    };
    source.OnStateChange = [&](TDataSource& s) {
        seen.push_back(s.State() == TDataSetState::dsEdit ? "state:edit" : "state:other");
    };
    ds.Open();
    ds.Edit();
    ds.FieldByName("Site").SetAsString("x");
    EXPECT_EQ(seen, (std::vector<std::string>{"state:other", "data:-", "state:edit", "data:Site"}));
}

TEST_F(DataSourceFixture, DisabledSourceIsInactiveAndSilent) {
    ds.Open();
    listener.calls.clear();
    // The dataset moves on and enters edit state unheard. Enabling the source again reports
    // "active", not "state", and shows dsEdit at once.
    source.SetEnabled(false);
    EXPECT_EQ(source.State(), TDataSetState::dsInactive);
    ds.Next();
    ds.Edit();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"active"});
    source.SetEnabled(true);
    EXPECT_EQ(source.State(), TDataSetState::dsEdit);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"active", "active"}));
}

TEST(DataSourceLifetime, EitherSideMayGoFirst) {
    // This source is declared outside the block, so the dataset dies first and has to clear the
    // source's pointer; shortLived covers the opposite order.
    TDataSource source;
    {
        TMemDataSet ds;
        defineSites(ds, {"a"});
        source.SetDataSet(&ds);
        {
            TDataSource shortLived;
            shortLived.SetDataSet(&ds);
        }
        ds.Open(); // must not reach the destroyed source
        EXPECT_EQ(source.State(), TDataSetState::dsBrowse);
    }
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_EQ(source.State(), TDataSetState::dsInactive);
}

} // namespace
} // namespace korvane::db::test
