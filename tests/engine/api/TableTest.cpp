/*
 * Drives string tables through the table component and, in a few tests, through the record-level
 * data and cursors under it, checking order, positions, constraints, structural changes and
 * transactions. Each test starts from the same closed database holding one empty table with a
 * primary index, so it opens what it needs and adds its own rows. The tests that work below the
 * component open the database themselves and wrap record changes in ApplyChange. Many finish with
 * the whole-database check, so that a right answer on top of a damaged file still fails.
 */
#include "ApiFixture.h"
#include "engine/api/ABSEngineError.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/api/TableAccess.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/TableFiles.h"
#include "platform/db/DatabaseError.h"
#include "platform/os/Collation.h"

#include <functional>
#include <optional>

namespace korvane::engine::test {
namespace {

const db::TIndexOptions kPrimary{db::TIndexOption::ixPrimary};
// Used for an index that must be refused because two rows share a user name.
const db::TIndexOptions kUnique{db::TIndexOption::ixUnique};

// A Passwords-like table "Sites" (Site, UserName) with a primary index on Site.
class TableTest : public ApiFixture {
protected:
    // The collation is set before the index exists, since the expected orders below depend on it.
    // The table is left closed and with no index selected, so a test that wants index order or
    // FindKey has to choose the index first.
    void SetUp() override {
        setCollationLocale("en_US");
        database.CreateDatabase();
        sites = table("Sites", {{"Site", 255}, {"UserName", 40}});
        sites->CreateTable();
        sites->AddIndex("Site_ndx", "Site", kPrimary);
    }

    // Needs an open table. When Post refuses the row, the exception leaves the table in its insert
    // state with the row pending, so the caller has to Cancel before going on.
    void add(TABSTable& t, const std::string& site, const std::string& user) {
        t.Insert();
        t.FieldByName("Site").SetAsString(site);
        t.FieldByName("UserName").SetAsString(user);
        t.Post();
    }

    // Walks the whole table in its current order, so the caller's position is lost and the cursor
    // ends at Eof.
    std::vector<std::string> column(TABSTable& t, const std::string& field) {
        std::vector<std::string> values;
        for (t.First(); !t.Eof(); t.Next())
            values.push_back(t.FieldByName(field).AsString());
        return values;
    }

    std::unique_ptr<TABSTable> sites;
};

// The rows are added out of order, so that index order and natural order give different lists and
// one cannot pass for the other.
TEST_F(TableTest, RowsComeInIndexOrderOrNaturalOrderAndSurviveReopening) {
    sites->SetIndexFieldNames("Site");
    sites->Open();
    for (const char* site : {"delta", "alpha", "Charlie", "bravo"})
        add(*sites, site, std::string("u-") + site);
    // "Charlie" comes between "bravo" and "delta", so the index orders by the collation; by byte
    // values the capital C would put it first.
    EXPECT_EQ(column(*sites, "Site"),
              (std::vector<std::string>{"alpha", "bravo", "Charlie", "delta"}));
    EXPECT_EQ(sites->RecordCount(), 4);
    sites->Last();
    EXPECT_EQ(sites->RecNo(), 4);
    // An empty list of index fields goes back to natural order, here the order in which the rows
    // were added.
    sites->SetIndexFieldNames("");
    EXPECT_EQ(column(*sites, "Site"),
              (std::vector<std::string>{"delta", "alpha", "Charlie", "bravo"}));
    sites->Close();
    // Closing the database makes the second table object work from the file. It is given no field
    // definitions, so the two fields and the size 255 checked below come from what was stored.
    database.Close();

    auto again = table("Sites");
    again->SetIndexName("Site_ndx");
    again->Open();
    // Opening the table was enough to open its database.
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(column(*again, "UserName"),
              (std::vector<std::string>{"u-alpha", "u-bravo", "u-Charlie", "u-delta"}));
    EXPECT_EQ(again->FieldDefs().Count(), 2);
    EXPECT_EQ(again->FieldDefs()[0].Size, 255);
    EXPECT_TRUE(CheckDatabase(database).empty());
}

// A walk reads each record over the values of one before it: each shows only what it holds
// (a null after a value, a shorter text), with code-page text as UTF-8, either way.
TEST_F(TableTest, EachRecordOfAWalkShowsOnlyItsOwnValues) {
    sites->SetIndexFieldNames("Site");
    sites->Open();
    // Every user name starts out empty, and the rows not edited below, "bravo" and "delta", are
    // expected to read as null rather than as empty text.
    for (const char* site : {"delta", "bravo", "alpha", "charlie", "echo"})
        add(*sites, site, "");
    const std::pair<const char*, const char*> users[] = {
        {"alpha", "a rather long user name"}, {"charlie", "Caf\u00e9 \u20ac"}, {"echo", "x"}};
    // After these edits the index order alternates: long text, null, non-ASCII text, null, one
    // character. A value left over from the record read before would show up in either direction.
    for (const auto& [site, user] : users) {
        ASSERT_TRUE(sites->FindKey({site}));
        sites->Edit();
        sites->FieldByName("UserName").SetAsString(user);
        sites->Post();
    }
    // Writes a null as "-", so that it cannot be mistaken for an empty text.
    auto row = [&] {
        const db::TField& user = sites->FieldByName("UserName");
        return sites->FieldByName("Site").AsString() + "|" +
               (user.IsNull() ? std::string("-") : user.AsString());
    };
    std::vector<std::string> forward, backward;
    for (sites->First(); !sites->Eof(); sites->Next())
        forward.push_back(row());
    // Each row is put at the front, so the backward walk builds its list in the same order as the
    // forward one and both compare with the same expectation.
    for (sites->Last(); !sites->Bof(); sites->Prior())
        backward.insert(backward.begin(), row());
    const std::vector<std::string> expected{"alpha|a rather long user name", "bravo|-",
                                            "charlie|Caf\u00e9 \u20ac", "delta|-", "echo|x"};
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
}

TEST_F(TableTest, EditDeleteBookmarksAndRecNoFollowTheIndex) {
    sites->SetIndexFieldNames("Site");
    sites->Open();
    for (const char* site : {"b", "d", "f"})
        add(*sites, site, "x");
    // The cursor stands on the row posted last, "f", which is third in index order; RecNo counts
    // from 1.
    EXPECT_EQ(sites->RecNo(), 3);
    sites->First();
    db::TBookmark onB = sites->GetBookmark();
    EXPECT_EQ(onB.size(), 7u);
    // Changing the key moves the record within the index: b, d, f becomes d, e, f. The cursor
    // stays on the edited record, so its number goes from 1 to 2.
    sites->Edit();
    sites->FieldByName("Site").SetAsString("e");
    sites->Post();
    EXPECT_EQ(sites->FieldByName("Site").AsString(), "e");
    EXPECT_EQ(sites->RecNo(), 2);
    EXPECT_EQ(column(*sites, "Site"), (std::vector<std::string>{"d", "e", "f"}));

    // The bookmark was taken while the record was called "b". It still leads to the same record,
    // so it is tied neither to the key nor to the position.
    sites->GotoBookmark(onB);
    EXPECT_EQ(sites->FieldByName("Site").AsString(), "e");
    // Deleting "e" moves the cursor on to the next record in index order, "f", and the bookmark of
    // the deleted record stops being valid.
    sites->Delete();
    EXPECT_EQ(sites->FieldByName("Site").AsString(), "f");
    EXPECT_EQ(sites->RecordCount(), 2);
    EXPECT_FALSE(sites->BookmarkValid(onB));
    sites->Insert();
    // A row being inserted has no place in the index until it is posted, so it has no record
    // number.
    EXPECT_EQ(sites->RecNo(), -1);
    sites->Cancel();
    EXPECT_EQ(column(*sites, "Site"), (std::vector<std::string>{"d", "f"}));
    EXPECT_TRUE(CheckDatabase(database).empty());
}

// A duplicate key and a missing key share the error code -8; only the native error in the message
// tells them apart, 30319 for the duplicate and 30330 for the null.
TEST_F(TableTest, ConstraintViolationsArriveAsWrappedEngineErrors) {
    sites->Open();
    add(*sites, "Bank", "me");
    try {
        add(*sites, "Bank", "you");
        FAIL();
    } catch (const EABSEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), -8);
        EXPECT_EQ(e.Message(), "Database Engine Error # -8 Primary Key constraint 'C_PK$Site' "
                               "violated. Duplicate found. - Native error: 30319");
    }
    // A refused Post keeps the row pending, so that it could be corrected and posted again; Cancel
    // is what drops it.
    EXPECT_EQ(sites->State(), db::TDataSetState::dsInsert);
    sites->Cancel();
    // Site is left unset, and a primary key does not take a null.
    try {
        sites->Insert();
        sites->FieldByName("UserName").SetAsString("nobody");
        sites->Post();
        FAIL();
    } catch (const EABSEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), -8);
        EXPECT_NE(e.Message().find("Native error: 30330"), std::string::npos);
    }
    sites->Cancel();
    EXPECT_EQ(sites->RecordCount(), 1);
    // An error built from its code alone has its own text and no native error at the end.
    EXPECT_EQ(EABSEngineError(-6).Message(),
              "Database Engine Error # -6 Error updating record - record was deleted by other "
              "process");
    sites->Close();
    EXPECT_TRUE(CheckDatabase(database).empty());
}

TEST_F(TableTest, FindKeyPositionsOnAHitAndKeepsTheRecordOnAMiss) {
    sites->Open();
    for (const char* site : {"b", "a", "c"})
        add(*sites, site, std::string("user ") + site);
    EXPECT_THROW(sites->FindKey({"a"}), db::EDatabaseError); // no index selected
    sites->SetIndexFieldNames("Site");
    sites->First();
    sites->Next();
    // The cursor was put on "b", the second record, so that staying there differs from falling
    // back to the first record or running to the end.
    EXPECT_FALSE(sites->FindKey({"zz"}));
    EXPECT_EQ(sites->FieldByName("Site").AsString(), "b");
    int scrolls = 0;
    // Counts from here on, after the miss: a successful search must report one scroll, not one for
    // each record it looks at.
    sites->AfterScroll = [&](db::TDataSet&) { ++scrolls; };
    EXPECT_TRUE(sites->FindKey({"c"}));
    EXPECT_EQ(sites->FieldByName("UserName").AsString(), "user c");
    EXPECT_EQ(scrolls, 1);
    // The cursor goes on from the record found, in index order.
    sites->Prior();
    EXPECT_EQ(sites->FieldByName("Site").AsString(), "b");
    EXPECT_TRUE(sites->FindKey({"a"}));
    sites->Next();
    EXPECT_EQ(sites->FieldByName("Site").AsString(), "b");
    // The handler refers to a local variable, while the table belongs to the fixture and outlives
    // this function, so the handler has to be removed before the function returns.
    sites->AfterScroll = nullptr;
    // UserName has no index, and asking for its order is an error rather than a silent fall back
    // to natural order.
    EXPECT_THROW(sites->SetIndexFieldNames("UserName"), db::EDatabaseError);
}

TEST_F(TableTest, FindKeyTakesTheRecordItsSearchReadWhenPrefixesTie) {
    // The index keeps the first 20 characters: these tie there and are told apart by their
    // records, which the search reads; the cursor must stand on the one that matched.
    const std::string shared = "www.example-bank.com/login/";
    // Enough of them that the search compares with neighbours' records as well.
    const std::string tails[] = {"k", "b", "", "h", "a", "f", "c", "l", "e", "j", "d", "g", "i"};
    sites->Open();
    for (const std::string& tail : tails)
        add(*sites, shared + tail, "user " + tail);
    sites->SetIndexFieldNames("Site");
    // Checking the user name as well as the key shows that the whole record under the cursor is
    // the matching one, not a neighbour with the same prefix.
    for (const std::string& tail : tails) {
        SCOPED_TRACE(tail);
        ASSERT_TRUE(sites->FindKey({shared + tail}));
        EXPECT_EQ(sites->FieldByName("Site").AsString(), shared + tail);
        EXPECT_EQ(sites->FieldByName("UserName").AsString(), "user " + tail);
    }
    // This key ties with every entry on its prefix, yet no record holds it, so the tie alone must
    // not count as a hit.
    EXPECT_FALSE(sites->FindKey({shared + "m"}));
    ASSERT_TRUE(sites->FindKey({shared + "a"}));
    // An edit of the record the search handed over must be stored in that record and leave the
    // cursor in its place: the next one is "b", and searching again finds the changed value.
    sites->Edit();
    sites->FieldByName("UserName").SetAsString("changed");
    sites->Post();
    sites->Next();
    EXPECT_EQ(sites->FieldByName("UserName").AsString(), "user b");
    ASSERT_TRUE(sites->FindKey({shared + "a"}));
    EXPECT_EQ(sites->FieldByName("UserName").AsString(), "changed");
    sites->Close();
    EXPECT_TRUE(CheckDatabase(database).empty());
}

// A cursor keeps the record it read only while the table stands still: whatever changed it
// since makes Current read it again.
TEST_F(TableTest, CurrentGivesTheRecordAsStoredNowAfterAnyChange) {
    // One row for each case below, so that no case sees the change made by another.
    sites->Open();
    for (const char* site : {"a", "b", "c", "d"})
        add(*sites, site, "first");
    sites->Close();
    database.Open();
    auto data = database.OpenTableData("Sites");
    // The key is a whole record with only field 0, Site, filled in; the 1 tells FindKey to compare
    // that one field. The cursor comes back already holding the record it found.
    auto cursorOn = [](TABSTableData& table, const std::string& site) {
        TABSTableCursor cursor(table);
        cursor.SetIndexName("Site_ndx");
        std::vector<uint8_t> key = table.NewRecord();
        table.Layout().setString(key.data(), 0, site);
        EXPECT_TRUE(cursor.FindKey(key.data(), 1));
        return cursor;
    };
    // Starts from the cursor's own record, so the site and with it the index key stay the same and
    // only field 1, the user name, changes.
    auto renamed = [](TABSTableData& table, const TABSTableCursor& cursor) {
        std::vector<uint8_t> record = cursor.Record();
        table.Layout().setString(record.data(), 1, "second");
        return record;
    };
    // In each case the cursor first holds "first", then the change runs, and user is what a new
    // look at the record must give.
    const struct {
        const char* site;
        std::function<void(TABSTableCursor& cursor)> change;
        std::optional<std::string> user; // none: the record is gone
    } cases[] = {
        {"a",
         [&](TABSTableCursor& cursor) {
             database.ApplyChange(
                 [&] { data->UpdateRecord(cursor.RecordID(), renamed(*data, cursor).data()); });
         },
         "second"},
        {"b",
         [&](TABSTableCursor& cursor) {
             database.ApplyChange([&] { data->DeleteRecord(cursor.RecordID()); });
         },
         std::nullopt},
        // Read inside a transaction, then rolled back.
        {"c",
         [&](TABSTableCursor& cursor) {
             database.StartTransaction();
             database.ApplyChange(
                 [&] { data->UpdateRecord(cursor.RecordID(), renamed(*data, cursor).data()); });
             // Reads the record again inside the transaction, so the cursor holds "second".
             // Rollback takes that value back, and a cursor that trusted its copy would go on
             // showing it.
             ASSERT_TRUE(cursor.GotoRecord(cursor.RecordID()));
             database.Rollback();
         },
         "first"},
        // Committed by another connection to the file.
        {"d",
         [&](TABSTableCursor&) {
             // A second database object under another name opens the same file, so the first one
             // is not told of the change directly and has to notice it by itself.
             TABSDatabase other;
             other.SetDatabaseName("Other");
             other.SetDatabaseFileName(path());
             other.Open();
             auto theirs = other.OpenTableData("Sites");
             TABSTableCursor there = cursorOn(*theirs, "d");
             other.ApplyChange(
                 [&] { theirs->UpdateRecord(there.RecordID(), renamed(*theirs, there).data()); });
         },
         "second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        TABSTableCursor cursor = cursorOn(*data, c.site);
        ASSERT_TRUE(cursor.Current());
        EXPECT_EQ(data->Layout().getString(cursor.Record().data(), 1), "first");
        c.change(cursor);
        // Taken after the change and held while Current decides whether its copy still stands and
        // the record is looked at.
        auto lock = database.LockForRead();
        ASSERT_EQ(cursor.Current(), c.user.has_value());
        if (c.user) {
            EXPECT_EQ(data->Layout().getString(cursor.Record().data(), 1), *c.user);
        }
    }
}

// An address kept from before its slot or its page was freed finds no record, whatever the
// page holds now; the same addresses find their records while they are there.
TEST_F(TableTest, AStaleRecordAddressFindsNoRecord) {
    auto other = table("Other", {{"Site", 255}, {"UserName", 40}});
    other->CreateTable();
    database.Open();
    auto data = database.OpenTableData("Sites");
    auto theirs = database.OpenTableData("Other");
    auto insert = [&](TABSTableData& into, const std::string& site) {
        std::vector<uint8_t> record = into.NewRecord();
        into.Layout().setString(record.data(), 0, site);
        return database.ApplyChange([&] { return into.InsertRecord(record.data()); });
    };
    // Deletes all the given records as one change, so a page is emptied in a single step.
    auto remove = [&](const std::vector<TABSPageItemID>& ids) {
        database.ApplyChange([&] {
            for (TABSPageItemID id : ids)
                data->DeleteRecord(id);
        });
    };
    // Uses a new cursor for each question, so the answer cannot come from a record that an earlier
    // cursor had read.
    auto found = [](TABSTableData& in, TABSPageItemID id) {
        return TABSTableCursor(in).GotoRecord(id);
    };
    std::vector<TABSPageItemID> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(insert(*data, "site " + std::to_string(i)));
    const int32_t lastPage = ids.back().pageNo;
    // The rows must spread over more than one page. It also keeps ids[0], deleted first, out of
    // onLastPage, so that no record is deleted twice.
    ASSERT_NE(ids.front().pageNo, lastPage);
    // All the records of the last page are gathered because the page is freed only when none is
    // left on it.
    std::vector<TABSPageItemID> onLastPage;
    for (TABSPageItemID id : ids)
        if (id.pageNo == lastPage)
            onLastPage.push_back(id);

    // A slot emptied on a page that keeps other records.
    remove({ids[0]});
    EXPECT_FALSE(found(*data, ids[0]));
    // The neighbour is still found, so the deletion hid one slot and not its page.
    EXPECT_TRUE(found(*data, ids[1]));
    // The page freed by a transaction not committed yet, then back.
    database.StartTransaction();
    remove(onLastPage);
    EXPECT_FALSE(found(*data, onLastPage.front()));
    database.Rollback();
    // The rollback brings the page back, and the same address is good again.
    EXPECT_TRUE(found(*data, onLastPage.front()));
    // The page freed and committed, then taken by another table's records.
    remove(onLastPage);
    EXPECT_FALSE(found(*data, onLastPage.front()));
    // Adds rows to the other table until one lands on the freed page; without that the check after
    // it would prove nothing, hence the assertion.
    std::optional<TABSPageItemID> taken;
    for (int i = 0; i < 100 && !taken; ++i)
        if (TABSPageItemID id = insert(*theirs, "other " + std::to_string(i));
            id.pageNo == lastPage)
            taken = id;
    ASSERT_TRUE(taken) << "the freed page was not reused";
    EXPECT_TRUE(found(*theirs, *taken));
    // The address now leads to a live record, but of the other table, so a lookup through Sites
    // has to check whose page it is.
    EXPECT_FALSE(found(*data, *taken));
    // No page of that number.
    EXPECT_FALSE(found(*data, {1 << 30, 0}));
    EXPECT_FALSE(found(*data, {-1, 0}));
}

TEST_F(TableTest, AddIndexRefusesBadRequestsAndChangesNothing) {
    sites->Open();
    // Two rows with the same user name, so that a unique index on UserName cannot be built.
    add(*sites, "one", "same");
    add(*sites, "two", "same");
    sites->Close();
    // Closed on purpose: AddIndex has to open the database for its work, and the check after the
    // loop shows it closed again although every request failed.
    database.Close();
    // Each request has one fault of its own. A semicolon separates field names, so "Site;Missing"
    // names one field that exists and one that does not, and "site_NDX" clashes with "Site_ndx"
    // because index names ignore case.
    const std::vector<std::tuple<std::string, std::string, db::TIndexOptions, uint32_t>> cases = {
        {"", "Site", {}, nativeError::InvalidIndexName},
        {"X_ndx", "", {}, nativeError::NoIndexField},
        {"X_ndx", "Site;Missing", {}, nativeError::IndexFieldNotFound},
        {"site_NDX", "UserName", {}, nativeError::IndexExists},
        {"User_ndx", "UserName", kUnique, nativeError::UniqueViolated},
    };
    for (const auto& [name, fields, options, code] : cases) {
        SCOPED_TRACE(name + "/" + fields);
        EXPECT_EQ(nativeErrorOf([&] { sites->AddIndex(name, fields, options); }), code);
    }
    EXPECT_FALSE(database.Connected());
    sites->Open();
    // Neither the refused names nor the half-possible unique index may have left a definition
    // behind.
    EXPECT_EQ(sites->IndexDefs().Count(), 1);
    EXPECT_EQ(sites->IndexDefs()[0].Name, "Site_ndx");
    EXPECT_TRUE(sites->IndexDefs()[0].Options.Contains(db::TIndexOption::ixPrimary));
    EXPECT_TRUE(CheckDatabase(database).empty());
}

TEST_F(TableTest, CreateTableChecksItsDefinitions) {
    auto unsized = table("Bad", {{"Name", 0}});
    // Differs from the existing "Sites" only in case, which is enough to count as the same table.
    auto twice = table("SITES", {{"Other", 5}});
    auto nameless = std::make_unique<TABSTable>();
    nameless->SetDatabaseName("ABSData");
    nameless->SetTableName("NoName");
    nameless->FieldDefs().Add("", db::TFieldType::ftString, 5);
    EXPECT_EQ(nativeErrorOf([&] { unsized->CreateTable(); }), 30453u);
    EXPECT_EQ(nativeErrorOf([&] { nameless->CreateTable(); }), 30499u);
    EXPECT_EQ(nativeErrorOf([&] { twice->CreateTable(); }), nativeError::TableAlreadyExists);
    try {
        unsized->CreateTable();
    } catch (const EABSException& e) {
        EXPECT_EQ(e.Text(), "Cannot create table 'Bad' with field: Name String(0)");
    }
    EXPECT_FALSE(unsized->Exists());

    auto required = std::make_unique<TABSTable>();
    required->SetDatabaseName("ABSData");
    required->SetTableName("Required");
    required->FieldDefs().Add("Name", db::TFieldType::ftString, 5, true);
    required->CreateTable();
    // With the definitions cleared, Open has to fill them from the file, so the Required flag
    // checked next is the stored one and not the one set above.
    required->FieldDefs().Clear();
    required->Open();
    EXPECT_TRUE(required->FieldDefs()[0].Required);
    required->Insert();
    try {
        required->Post();
        FAIL();
    } catch (const EABSEngineError& e) {
        EXPECT_NE(e.Message().find("Native error: 30026"), std::string::npos);
    }
}

// Asking must not change the connection in either direction: a closed database is closed
// afterwards, and an open one stays open.
TEST_F(TableTest, ExistsOnAClosedDatabaseLeavesItClosed) {
    EXPECT_TRUE(sites->Exists());
    EXPECT_FALSE(database.Connected());
    EXPECT_FALSE(table("Missing")->Exists());
    EXPECT_FALSE(database.Connected());
    // A table without a database name answers false instead of raising an error.
    auto unnamed = std::make_unique<TABSTable>();
    unnamed->SetTableName("Sites");
    EXPECT_FALSE(unnamed->Exists());
    database.Open();
    EXPECT_TRUE(sites->Exists());
    EXPECT_TRUE(database.Connected());
}

TEST_F(TableTest, OpenFailsForAMissingTableOrAMissingPersistentField) {
    EXPECT_EQ(nativeErrorOf([&] { table("Missing")->Open(); }), nativeError::TableNotFound);
    // Declares a field that the stored table lacks. Opening must fail with the field's name in the
    // message and leave the table inactive.
    auto extra = table("Sites", {{"Site", 255}, {"Category", 2}});
    try {
        extra->Open();
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'Category' not found");
    }
    EXPECT_FALSE(extra->Active());
}

TEST_F(TableTest, RestructureTableAddsAColumnKeepingEveryRow) {
    sites->Open();
    for (int i = 0; i < 60; ++i)
        add(*sites, "site " + std::to_string(i), "user " + std::to_string(i));
    sites->Close();

    // Declared without fields and opened once before the new column is added; the result must
    // still have Site and UserName next to Category.
    auto old = table("Sites");
    old->Open();
    old->Close();
    old->RestructureFieldDefs().Add("Category", TABSAdvancedFieldType::aftString, 2);
    std::string log;
    EXPECT_TRUE(old->RestructureTable(log)) << log;
    EXPECT_EQ(log, "");

    std::vector<std::string> tables;
    database.GetTablesList(tables);
    // Only the one table is listed, so nothing made during the rebuild stays under another name.
    EXPECT_EQ(tables, std::vector<std::string>{"Sites"});
    auto upgraded = table("Sites", {{"Site", 255}, {"UserName", 40}, {"Category", 2}});
    upgraded->SetIndexFieldNames("Site");
    upgraded->Open();
    EXPECT_EQ(upgraded->RecordCount(), 60);
    EXPECT_TRUE(upgraded->FindKey({"site 42"}));
    EXPECT_EQ(upgraded->FieldByName("UserName").AsString(), "user 42");
    // Rows from before the change have no value for the new column.
    EXPECT_TRUE(upgraded->FieldByName("Category").IsNull());
    // "site 7" is among the 60 rows, so the refusal shows that the primary index still guards the
    // rebuilt table.
    EXPECT_THROW(add(*upgraded, "site 7", "again"), EABSEngineError);
    upgraded->Cancel();
    EXPECT_TRUE(CheckDatabase(database).empty());
}

TEST_F(TableTest, ChangePasswordCopiesEveryTableWithItsRowsAndIndexes) {
    sites->Open();
    add(*sites, "Ünïcode site", "user");
    add(*sites, "plain", "user2");
    sites->Close();
    database.Close();
    // An empty log means success. No password is set before the table is opened again, so the
    // database object itself must have taken on the new one.
    EXPECT_EQ(database.ChangePassword("new"), "");

    sites->SetIndexFieldNames("Site");
    sites->Open();
    EXPECT_EQ(column(*sites, "Site"), (std::vector<std::string>{"plain", "Ünïcode site"}));
    // The refused duplicate shows that the copy has a working primary index and not just the rows.
    EXPECT_THROW(add(*sites, "plain", "dup"), EABSEngineError);
    sites->Cancel();
    EXPECT_TRUE(CheckDatabase(database).empty());
}

TEST_F(TableTest, CopyTableTakesRowsIndexesAndConstraints) {
    sites->Open();
    add(*sites, "b", "1");
    add(*sites, "a", "2");
    sites->Close();
    sites->CopyTable("Copy");
    auto copy = table("Copy");
    copy->SetIndexName("Site_ndx");
    copy->Open();
    // Index order gives a, b, while the rows were added as b, a, so the copied index is really in
    // use.
    EXPECT_EQ(column(*copy, "Site"), (std::vector<std::string>{"a", "b"}));
    try {
        add(*copy, "a", "3");
        FAIL();
    } catch (const EABSEngineError& e) {
        // The constraint keeps its name in the copy, and the error reports it.
        EXPECT_NE(e.Message().find("'C_PK$Site'"), std::string::npos);
    }
    copy->Cancel();
    EXPECT_TRUE(CheckDatabase(database).empty());
}

// Any other open table object on the same table blocks all four changes with the same error, even
// within one connection. Once the reader closes, the same AddIndex goes through.
TEST_F(TableTest, StructuralChangesWaitForTheTableToBeClosedEverywhere) {
    auto reader = table("Sites");
    reader->Open();
    EXPECT_EQ(nativeErrorOf([&] { sites->AddIndex("User_ndx", "UserName", {}); }), 20228u);
    std::string log;
    EXPECT_EQ(nativeErrorOf([&] { sites->RestructureTable(log); }), 20228u);
    EXPECT_EQ(nativeErrorOf([&] { sites->DeleteTable(); }), 20228u);
    EXPECT_EQ(nativeErrorOf([&] { sites->DeleteIndex("Site_ndx"); }), 20228u);
    reader->Close();
    sites->AddIndex("User_ndx", "UserName", {});
    sites->DeleteTable();
    EXPECT_FALSE(sites->Exists());
    EXPECT_TRUE(CheckDatabase(database).empty());
}

TEST_F(TableTest, DeleteIndexOnAnOpenTableBrowsingByItFallsBackToNaturalOrder) {
    sites->SetIndexName("Site_ndx");
    sites->Open();
    add(*sites, "b", "1");
    add(*sites, "a", "2");
    ASSERT_EQ(column(*sites, "Site"), (std::vector<std::string>{"a", "b"}));
    // Allowed here because the table object itself is the only one that has the table open. The
    // name is matched without regard to case.
    sites->DeleteIndex("site_ndx");
    EXPECT_EQ(sites->IndexName(), "");
    EXPECT_EQ(sites->IndexDefs().Count(), 0);
    EXPECT_EQ(column(*sites, "Site"), (std::vector<std::string>{"b", "a"}));
    // The primary key went away with its index, so a second "a" is now accepted.
    add(*sites, "a", "3");
    EXPECT_EQ(sites->RecordCount(), 3);
    EXPECT_EQ(nativeErrorOf([&] { sites->DeleteIndex("Site_ndx"); }), 20050u);
    sites->Close();
    EXPECT_TRUE(CheckDatabase(database).empty());
}

// The table object survives the closing of its database: it turns inactive, and opening it again
// brings the database back with the row in place.
TEST_F(TableTest, ClosingTheDatabaseClosesItsDataSets) {
    sites->Open();
    add(*sites, "x", "y");
    database.Close();
    EXPECT_FALSE(sites->Active());
    sites->Open();
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(sites->RecordCount(), 1);
}

TEST_F(TableTest, ABatchCommitsOnceAndARollbackDropsIt) {
    database.Open();
    auto data = database.OpenTableData("Sites");
    std::vector<uint8_t> record = data->NewRecord();
    database.StartTransaction();
    // One record buffer serves every insert and is left holding "two" after the loop. The insert
    // after the rollback reuses it, which is why the table ends up with "two" alone.
    for (const char* site : {"one", "two"}) {
        data->Layout().setString(record.data(), 0, site);
        database.ApplyChange([&] { data->InsertRecord(record.data()); });
    }
    // A structural change is refused while a transaction is open, and the refusal does not end the
    // transaction: the rollback below still has both rows to drop.
    EXPECT_EQ(nativeErrorOf([&] { sites->AddIndex("User_ndx", "UserName", {}); }), 30450u);
    database.Rollback();
    EXPECT_EQ(data->RecordCount(), 0u);
    database.StartTransaction();
    database.ApplyChange([&] { data->InsertRecord(record.data()); });
    database.Commit();
    database.Close();
    sites->Open();
    EXPECT_EQ(column(*sites, "Site"), std::vector<std::string>{"two"});
}

TEST_F(TableTest, TheDatabaseCheckLooksIntoEveryTable) {
    sites->Open();
    add(*sites, "a", "b");
    sites->Close();
    // The sound file passes first, so the problem found later can only come from the counters
    // changed below.
    EXPECT_TRUE(CheckDatabase(database).empty());
    // Counters that disagree with the records are found by the table's own check.
    auto data = database.OpenTableData("Sites");
    // Writes the counters straight through the session: the table holds one record while its
    // counter says 6, and no record or index is touched.
    TABSTableCounters wrong = ReadTableCounters(database.Session(), data->Item());
    wrong.recordCount += 5;
    WriteTableCounters(database.Session(), data->Item(), wrong);
    database.Session().ApplyChanges();
    std::vector<std::string> problems = CheckDatabase(database);
    ASSERT_FALSE(problems.empty());
    // The report has to name the table, so that the problem can be traced to it.
    EXPECT_NE(problems.front().find("Sites"), std::string::npos) << problems.front();
}

} // namespace
} // namespace korvane::engine::test
