/*
 * Checks how edits, inserts and deletes on an in-memory dataset reach its stored rows and where
 * the cursor stands afterwards. The fixture opens a dataset with the sites a, b and c, standing on
 * a, so one Next reaches b. Tests typically change Site, then post, cancel, move or close, and
 * compare the list that siteNames gives. The last test uses a cursorPost that throws, to see what
 * a refused row leaves behind.
 */
#include "SitesFixture.h"

#include <functional>

namespace korvane::db::test {
namespace {

class Editing : public testing::Test {
protected:
    void SetUp() override {
        defineSites(ds, {"a", "b", "c"});
        ds.Open();
    }
    void setSite(const std::string& site) { ds.FieldByName("Site").SetAsString(site); }
    std::string site() { return ds.FieldByName("Site").AsString(); }

    TMemDataSet ds;
};

TEST_F(Editing, MovingOffAnEditedRowPostsIt) {
    // One dataset serves the whole table: a case starts on row 2, still named by the case before,
    // and renames it, so b-Next becomes b-Prior and a move that failed to post would show the
    // older name.
    const std::pair<const char*, std::function<void(TDataSet&)>> moves[] = {
        {"Next", [](TDataSet& d) { d.Next(); }},
        {"Prior", [](TDataSet& d) { d.Prior(); }},
        {"First", [](TDataSet& d) { d.First(); }},
        {"Last", [](TDataSet& d) { d.Last(); }},
        {"SetRecNo", [](TDataSet& d) { d.SetRecNo(3); }},
        {"Refresh", [](TDataSet& d) { d.Refresh(); }},
        {"Insert", [](TDataSet& d) { d.Insert(); }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        ds.First();
        ds.Next();
        ds.Edit();
        setSite(std::string("b-") + name);
        move(ds);
        ds.Cancel(); // leaves the insert of the last case
        EXPECT_EQ(siteNames(ds), (std::vector<std::string>{"a", std::string("b-") + name, "c"}));
    }
}

TEST_F(Editing, InsertedRowIsStoredBeforeTheCurrentOneAndBecomesCurrent) {
    // With b current at row 2, the insert takes row 2 and pushes b to row 3.
    ds.Next();
    ds.Insert();
    setSite("new");
    ds.Post();
    EXPECT_EQ(site(), "new");
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Append();
    setSite("last");
    ds.Next(); // posts
    EXPECT_EQ(siteNames(ds), (std::vector<std::string>{"a", "new", "b", "c", "last"}));
}

TEST_F(Editing, UnchangedInsertIsDroppedWhenMovingOff) {
    // No field is set, so Next cancels the insert instead of posting a blank row.
    ds.Insert();
    ds.Next();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
}

TEST_F(Editing, CancelRestoresTheRecordAndPosition) {
    ds.Next();
    ds.Edit();
    setSite("changed");
    EXPECT_TRUE(ds.Modified());
    ds.Cancel();
    EXPECT_EQ(site(), "b");
    ds.Insert();
    setSite("new");
    ds.Cancel();
    EXPECT_EQ(site(), "b");
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(siteNames(ds), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Editing, CloseDropsPendingChanges) {
    ds.Edit();
    setSite("changed");
    ds.Close();
    ds.Open();
    EXPECT_EQ(siteNames(ds), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Editing, EditOnAnEmptyDataSetInserts) {
    TMemDataSet empty;
    defineSites(empty, {});
    empty.Open();
    empty.Edit();
    EXPECT_EQ(empty.State(), TDataSetState::dsInsert);
    empty.FieldByName("Site").SetAsString("first");
    empty.Post();
    EXPECT_EQ(siteNames(empty), std::vector<std::string>{"first"});
}

TEST_F(Editing, DeleteMakesTheFollowingRecordCurrent) {
    ds.Next();
    // Deleting b makes c current as row 2 of 2; Eof stays false, because nothing has tried to go
    // past the end.
    ds.Delete();
    EXPECT_EQ(site(), "c");
    EXPECT_FALSE(ds.Eof());
    ds.Delete(); // the last one: the record before it becomes current, at the end
    EXPECT_EQ(site(), "a");
    EXPECT_TRUE(ds.Eof());
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_TRUE(ds.FieldByName("Site").IsNull());
}

TEST_F(Editing, DeletingWhileWalkingVisitsEveryRecordOnce) {
    TMemDataSet many;
    defineSites(many, {"keep1", "drop1", "drop2", "keep2", "drop3"});
    many.Open();
    std::vector<std::string> visited;
    many.First();
    while (!many.Eof()) {
        std::string name = many.FieldByName("Site").AsString();
        visited.push_back(name);
        // Next is skipped after a delete, which already brings up the following row: deleting
        // drop1 shows drop2, and a Next would pass over it. Deleting drop3 sets Eof and ends the
        // loop.
        if (name.starts_with("drop"))
            many.Delete();
        else
            many.Next();
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"keep1", "drop1", "drop2", "keep2", "drop3"}));
    EXPECT_EQ(siteNames(many), (std::vector<std::string>{"keep1", "keep2"}));
}

// A cursor that refuses a duplicate site, as a table with a key does.
class UniqueSites : public TMemDataSet {
protected:
    void cursorPost(const RecordBuffer& buffer, PostMode mode) override {
        for (int recNo = 1; recNo <= RecordCount(); ++recNo) {
            RecordBuffer other;
            cursorReadAt(recNo, other);
            // An update may keep its own site name, so its own row is passed over; an insert is
            // compared with all rows.
            if (other[0] == buffer[0] && (mode != PostMode::Update || recNo != RecNo()))
                throw Exception("duplicate " + buffer[0].value_or(""));
        }
        TMemDataSet::cursorPost(buffer, mode);
    }
};

TEST(EditingRefused, FailedPostKeepsTheRecordInEditing) {
    UniqueSites ds;
    defineSites(ds, {"a", "b"});
    ds.Open();
    ds.Append();
    ds.FieldByName("Site").SetAsString("a");
    int afterPost = 0;
    ds.AfterPost = [&](TDataSet&) { ++afterPost; };
    EXPECT_THROW(ds.Post(), Exception);
    EXPECT_THROW(ds.Next(), Exception); // moving off posts, and is refused the same way
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    EXPECT_EQ(ds.FieldByName("Site").AsString(), "a");
    EXPECT_EQ(afterPost, 0);
    // The refused insert is still open, so correcting the site and posting again is enough to
    // store it.
    ds.FieldByName("Site").SetAsString("c");
    ds.Post();
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(siteNames(ds), (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace korvane::db::test
