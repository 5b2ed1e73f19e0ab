/*
 * Drives an in-memory dataset through its states and checks the state, record number or error that
 * each operation leads to. A shared fixture defines two text fields and stores the given sites,
 * and each test then opens the dataset itself. The table of steps runs on one dataset, so its rows
 * depend on their order. The parameterised suite builds a new dataset for each case, brings it
 * into a state with one function and expects a second function to raise a given message.
 */
#include "SitesFixture.h"

#include <functional>

namespace korvane::db::test {
namespace {

using Step = std::function<void(TMemDataSet&)>;

TEST(DataSetState, FollowsOperations) {
    TMemDataSet ds;
    defineSites(ds, {"a", "b"});
    using S = TDataSetState;
    // Each row starts in the state the row before it left, so a row can't be moved or dropped
    // alone: Post is legal here because Edit precedes it. The empty first step checks the state
    // after fields and records are defined but before Open.
    const std::pair<Step, S> steps[] = {
        {[](TMemDataSet&) {}, S::dsInactive},
        {[](TMemDataSet& d) { d.Open(); }, S::dsBrowse},
        {[](TMemDataSet& d) { d.Edit(); }, S::dsEdit},
        {[](TMemDataSet& d) { d.FieldByName("Site").SetAsString("x"); }, S::dsEdit},
        {[](TMemDataSet& d) { d.Post(); }, S::dsBrowse},
        {[](TMemDataSet& d) { d.Insert(); }, S::dsInsert},
        {[](TMemDataSet& d) { d.Cancel(); }, S::dsBrowse},
        {[](TMemDataSet& d) { d.SetKey(); }, S::dsSetKey},
        {[](TMemDataSet& d) { d.Cancel(); }, S::dsBrowse},
        {[](TMemDataSet& d) { d.Append(); }, S::dsInsert},
        {[](TMemDataSet& d) { d.Close(); }, S::dsInactive},
    };
    int i = 0;
    for (const auto& [step, state] : steps) {
        step(ds);
        EXPECT_EQ(ds.State(), state) << "step " << i++;
    }
}

// Two records are stored, yet the count is 0 until Open. Open stands on record 1 and Next moves to
// 2; Insert gives -1 because the new row has no number yet, and Cancel must return to 2, not to
// the first record.
TEST(DataSetState, RecNoIsMinusOneWhileInsertingAndWhenClosed) {
    TMemDataSet ds;
    defineSites(ds, {"a", "b"});
    EXPECT_EQ(ds.RecNo(), -1);
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Open();
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Insert();
    EXPECT_EQ(ds.RecNo(), -1);
    ds.Cancel();
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST(DataSetState, CalculationRunsInCalcFieldsState) {
    TMemDataSet ds;
    defineSites(ds, {"a"});
    // The calculated field has no counterpart among the fixture's field definitions, so both
    // fields are added by hand, and before Open, since an open dataset refuses new fields.
    ds.Fields().Add(std::make_unique<TStringField>("Site", 255));
    ds.Fields().Add(std::make_unique<TStringField>("Shown", 10, TFieldKind::fkCalculated));
    std::vector<TDataSetState> seen;
    ds.OnCalcFields = [&](TDataSet& d) { seen.push_back(d.State()); };
    ds.Open();
    // Stops the test here if the event did not fire, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), TDataSetState::dsCalcFields);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
}

// One forbidden operation: setup brings the dataset into the state, action must then raise exactly
// this message.
struct WrongStateCase {
    const char* name;
    Step setup;
    Step action;
    std::string message;
};

// Names the case where a failure reports its parameter.
void PrintTo(const WrongStateCase& c, std::ostream* os) {
    *os << c.name;
}

class WrongState : public testing::TestWithParam<WrongStateCase> {};

TEST_P(WrongState, RaisesDatabaseError) {
    TMemDataSet ds;
    defineSites(ds, {"a", "b"});
    // Runs outside the try block, so an error raised while preparing fails the test instead of
    // passing for the expected one.
    GetParam().setup(ds);
    try {
        GetParam().action(ds);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
}

// Leaves the dataset as the fixture defined it, which is closed.
void closed(TMemDataSet&) {}
void open(TMemDataSet& ds) {
    ds.Open();
}
// Compared as whole strings, so a change in the engine's wording has to be repeated here.
const std::string kClosed = "Cannot perform this operation on a closed dataset";
const std::string kNotEditing = "Dataset not in edit or insert mode";
const std::string kReadOnly = "Cannot modify a read-only dataset";
const std::string kOpen = "Cannot perform this operation on an open dataset";

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Preconditions, WrongState,
    testing::Values(
        WrongStateCase{"FirstClosed", closed, [](TMemDataSet& d) { d.First(); }, kClosed},
        WrongStateCase{"NextClosed", closed, [](TMemDataSet& d) { d.Next(); }, kClosed},
        WrongStateCase{"EditClosed", closed, [](TMemDataSet& d) { d.Edit(); }, kClosed},
        WrongStateCase{"InsertClosed", closed, [](TMemDataSet& d) { d.Insert(); }, kClosed},
        WrongStateCase{"PostClosed", closed, [](TMemDataSet& d) { d.Post(); }, kClosed},
        WrongStateCase{"DeleteClosed", closed, [](TMemDataSet& d) { d.Delete(); }, kClosed},
        WrongStateCase{"RefreshClosed", closed, [](TMemDataSet& d) { d.Refresh(); }, kClosed},
        WrongStateCase{"SetFieldInBrowse", open,
                       [](TMemDataSet& d) { d.FieldByName("Site").SetAsString("x"); }, kNotEditing},
        WrongStateCase{"ClearFieldInBrowse", open,
                       [](TMemDataSet& d) { d.FieldByName("Site").Clear(); }, kNotEditing},
        WrongStateCase{"PostInBrowse", open, [](TMemDataSet& d) { d.Post(); }, kNotEditing},
        WrongStateCase{"EditReadOnly",
                       [](TMemDataSet& d) {
                           d.SetReadOnly(true);
                           d.Open();
                       },
                       [](TMemDataSet& d) { d.Edit(); }, kReadOnly},
        WrongStateCase{"InsertReadOnly",
                       [](TMemDataSet& d) {
                           d.SetReadOnly(true);
                           d.Open();
                       },
                       [](TMemDataSet& d) { d.Append(); }, kReadOnly},
        WrongStateCase{"DeleteReadOnly",
                       [](TMemDataSet& d) {
                           d.SetReadOnly(true);
                           d.Open();
                       },
                       [](TMemDataSet& d) { d.Delete(); }, kReadOnly},
        WrongStateCase{"DeleteEmpty",
                       [](TMemDataSet& d) {
                           // The fixture stores two records, so two deletes empty the dataset and
                           // the third, the action, finds nothing to delete.
                           d.Open();
                           d.Delete();
                           d.Delete();
                       },
                       [](TMemDataSet& d) { d.Delete(); },
                       "Cannot perform this operation on an empty dataset"},
        WrongStateCase{"UnknownField", open, [](TMemDataSet& d) { d.FieldByName("Password"); },
                       "Field 'Password' not found"},
        WrongStateCase{
            "AddFieldWhileOpen", open,
            [](TMemDataSet& d) { d.Fields().Add(std::make_unique<TStringField>("Extra", 5)); },
            kOpen},
        WrongStateCase{"StoreRecordWhileOpen", open,
                       [](TMemDataSet& d) { d.addStoredRecord({"x"}); }, kOpen},
        WrongStateCase{"GotoDeletedBookmark", open,
                       [](TMemDataSet& d) {
                           // The bookmark is taken on the first record before that record goes;
                           // the second record is still there, so the error comes from the lost
                           // target and not from an empty dataset.
                           TBookmark first = d.GetBookmark();
                           d.Delete();
                           d.GotoBookmark(first);
                       },
                       "Record not found"}),
    [](const testing::TestParamInfo<WrongStateCase>& testCase) { return testCase.param.name; });

// The dataset is put in edit mode first, which rules out the "not in edit or insert mode" error:
// what refuses the write is the kind of the field.
TEST(DataSetState, CalculatedFieldIsWrittenOnlyWhileCalculating) {
    TMemDataSet ds;
    defineSites(ds, {"a"});
    ds.Fields().Add(std::make_unique<TStringField>("Site", 255));
    TStringField& shown =
        ds.Fields().Add(std::make_unique<TStringField>("Shown", 10, TFieldKind::fkCalculated));
    ds.Open();
    ds.Edit();
    try {
        shown.SetAsString("x");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'Shown' cannot be modified");
    }
}

} // namespace
} // namespace korvane::db::test
