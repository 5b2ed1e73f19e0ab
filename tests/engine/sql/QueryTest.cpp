/*
 * Runs SQL through the query component against a database file and compares rows, counts and
 * errors with what is expected. Each test starts from two indexed tables holding the single
 * category 00, and calls fill when it needs more rows. Changes go through exec and results through
 * select, which turns the rows into text so that one comparison covers order, nulls and values.
 * Some tests also go below SQL, to index scans, table definitions, the database check and the file
 * itself, because correct rows alone do not show how they were found or what was stored.
 */
#include "engine/api/ABSEngineError.h"
#include "engine/api/ABSQuery.h"
#include "engine/api/DatabaseCatalog.h"
#include "engine/api/DatabaseCheck.h"
#include "platform/os/Collation.h"
#include "platform/os/Files.h"
#include "tests/engine/api/ApiFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace korvane::engine::test {
namespace {

// Rows of an open dataset as "a|b" lines, null as "-".
std::string rowsOf(db::TDataSet& dataSet) {
    std::string out;
    // Leaves the cursor at the end, so a test that checks a position has to do so before calling
    // this.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            const db::TField& field = dataSet.Fields()[i];
            out += (i ? "|" : "") + (field.IsNull() ? std::string("-") : field.AsString());
        }
        out += "\n";
    }
    return out;
}

// A database set up as the password manager's schema set-up does it: the tables from their
// components' fields, then the indexes through AddIndex, then the reserved category by SQL.
class SiteDatabase : public ApiFixture {
protected:
    void SetUp() override {
        // The locale is named explicitly because the expected row orders depend on how text
        // collates.
        setCollationLocale("en_US");
        database.CreateDatabase();
        database.Open();
        auto passwords = table("Passwords", {{"Site", 255},
                                             {"UserName", 40},
                                             {"Note", 255},
                                             {"URL", 255},
                                             {"Password", 40},
                                             {"Category", 2}});
        passwords->CreateTable();
        // As the primary key, Site refuses a second row with the same name, which the index tests
        // further down rely on.
        passwords->AddIndex("Site_ndx", "Site", {db::TIndexOption::ixPrimary});
        auto categories = table("Categories", {{"Label", 25}, {"Code", 2}});
        categories->CreateTable();
        categories->AddIndex("Code_ndx", "Code", {db::TIndexOption::ixUnique});
        categories->AddIndex("Label_ndx", "Label", {db::TIndexOption::ixUnique});
        // The one category present before fill; tests that do not want it filter out code '00'.
        exec("Insert into Categories (Code, Label) values ('00', 'None')");
    }

    // The text may hold several statements separated by semicolons, and the returned count covers
    // them together: two inserts give 2.
    int64_t exec(const std::string& sql,
                 const std::vector<std::pair<std::string, std::string>>& params = {}) {
        TABSQuery query;
        query.SetDatabaseName("ABSData");
        // The text goes in before the values, since parameters are looked up by the names it
        // contains.
        query.SetSQLText(sql);
        for (const auto& [name, value] : params)
            query.ParamByName(name).SetAsString(value);
        query.ExecSQL();
        return query.RowsAffected();
    }

    std::string select(const std::string& sql,
                       const std::vector<std::pair<std::string, std::string>>& params = {}) {
        TABSQuery query;
        query.SetDatabaseName("ABSData");
        query.SetReadOnly(true);
        query.SetSQLText(sql);
        for (const auto& [name, value] : params)
            query.ParamByName(name).SetAsString(value);
        query.Open();
        // The query is local, so its rows are turned into text before it is destroyed.
        return rowsOf(query);
    }

    // Leaves three categories and five passwords. 'orphan' has a code that no category has and
    // 'loose' has none, so both drop out of a join but still count in an update without a
    // condition.
    void fill() {
        exec("insert into Categories (Code, Label) values ('01', 'Work');"
             "insert into Categories (Code, Label) values ('02', 'Bank')");
        const char* sites[][2] = {
            {"Alpha", "01"}, {"beta", "02"}, {"mail", "00"}, {"orphan", "77"}};
        for (const auto& site : sites)
            exec("insert into Passwords (Site, Category) values (:S, :C)",
                 {{"S", site[0]}, {"C", site[1]}});
        exec("insert into Passwords (Site) values ('loose')");
    }
};

struct Statement {
    const char* name;
    std::string sql;
    std::vector<std::pair<std::string, std::string>> params;
    // Expected result as rowsOf prints it. For "select *" on Passwords the columns are Site,
    // UserName, Note, URL, Password, Category, so a row from fill shows four nulls in the middle.
    const char* rows;
};

// Names the case where a failure reports its parameter.
void PrintTo(const Statement& c, std::ostream* os) {
    *os << c.name;
}

// The joins give three rows because 'orphan' and 'loose' have no matching category. Sorted by
// label they come as Bank, None, Work, that is beta, mail, Alpha. CategoryDeletionCheck writes
// :code in the text and sets "Code", so parameter names have to match without regard to case.
const Statement kSelects[] = {
    {"AllSitesOverTwoLines",
     "Select * from Passwords\n  order by site",
     {},
     "Alpha|-|-|-|-|01\nbeta|-|-|-|-|02\nloose|-|-|-|-|-\nmail|-|-|-|-|00\norphan|-|-|-|-|77\n"},
    {"CategoryTab",
     "Select * from Passwords where Category = '" + std::string("01") + "'" + "order by site",
     {},
     "Alpha|-|-|-|-|01\n"},
    {"CategoryDeletionCheck",
     "Select * from passwords where Category = :code",
     {{"Code", "02"}},
     "beta|-|-|-|-|02\n"},
    {"SitesWithLabels",
     "Select p.Site, c.Label from Passwords p, Categories c\nwhere p.Category = c.code\n"
     "order by p.Site",
     {},
     "Alpha|Work\nbeta|Bank\nmail|None\n"},
    {"SitesByLabel",
     "Select p.Site, c.Label from Passwords p, Categories c where p.Category = c.code order by "
     "c.Label,p.Site",
     {},
     "beta|Bank\nmail|None\nAlpha|Work\n"},
    {"CategoryList",
     "select Code, Label from Categories\norder by label",
     {},
     "02|Bank\n00|None\n01|Work\n"},
    {"CommentFirst", "-- categories\nselect max(Code) from Categories", {}, "02\n"},
};

class ProgramSelects : public SiteDatabase, public ::testing::WithParamInterface<Statement> {};

TEST_P(ProgramSelects, GiveTheirRowsOnAStoredDatabase) {
    fill();
    EXPECT_EQ(select(GetParam().sql, GetParam().params), GetParam().rows);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Query, ProgramSelects, ::testing::ValuesIn(kSelects),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SiteDatabase, UpdatesChangeStoredRowsAndCountThem) {
    // Passwords is still empty here: an update that finds no row succeeds with a count of 0.
    EXPECT_EQ(exec("Update Passwords set Category = '00'"), 0);
    fill();
    EXPECT_EQ(exec("Update Passwords set Category = :Code where Site = :Site",
                   {{"Code", "02"}, {"Site", "mail"}}),
              1);
    EXPECT_EQ(select("select Category from Passwords where Site = 'mail'"), "02\n");
    // The five rows include 'orphan' and 'loose', whose codes belong to no category.
    EXPECT_EQ(exec("Update Passwords set Category = '00'"), 5);
    EXPECT_EQ(select("select count(*) from Passwords where Category = '00'"), "5\n");
}

TEST_F(SiteDatabase, AFailedUpdateLeavesNoRowChangedAndReportsTheConstraint) {
    fill();
    try {
        // One category can take the new label, but the next one then breaks the unique index. The
        // select at the end shows that the first change was taken back as well.
        exec("update Categories set Label = 'Same'");
        FAIL() << "duplicate labels were stored";
    } catch (const EABSEngineError& error) {
        EXPECT_EQ(error.Message(), "Database Engine Error # -8 Constraint unique 'C_Unique$Label' "
                                   "violated. Duplicate found. - Native error: 30320");
    }
    EXPECT_EQ(select("select Label from Categories order by 1"), "Bank\nNone\nWork\n");
}

TEST_F(SiteDatabase, ResultTextComesBackAsWritten) {
    // The code is the label's length in UTF-8 bytes: 5 for "Plain", and 3 + 2 + 1 + 3 = 9 for the
    // accented word, the space and the euro sign. The empty label has code 0 and is expected back
    // as null.
    for (const char* label : {"Plain", "Caf\u00e9 \u20ac", ""})
        exec("insert into Categories (Code, Label) values (:C, :L)",
             {{"C", std::to_string(std::string(label).size())}, {"L", label}});
    EXPECT_EQ(select("select Label, Code from Categories where Code <> '00' order by Code"),
              "-|0\nPlain|5\nCaf\u00e9 \u20ac|9\n");
}

// Rows handed out in an index's order are read into the same values one after the other: each
// shows only what it holds (a shorter text, a null after a value), its code-page text as
// UTF-8 and its numbers in full.
TEST_F(SiteDatabase, RowsInAnIndexOrderShowOnlyWhatEachHolds) {
    exec("create table T (Name varchar(30), Small smallint, Big largeint, Note varchar(40));"
         "create index T_ndx on T (Name)");
    // Stored in another order than the index's.
    exec("insert into T values ('d', 0, 1, :N)", {{"N", "Caf\u00e9 \u20ac"}});
    // The largest 64-bit integer, which a detour through a double would round up by one.
    exec("insert into T values ('a', -32768, 9223372036854775807, 'a long note of many words')");
    exec("insert into T (Name, Note) values ('e', 'x')");
    exec("insert into T (Name) values ('c')");
    exec("insert into T values ('b', 7, -9223372036854775807, 'short')");
    // In name order the long note is followed by "short", and b's numbers by c's nulls; these are
    // the steps at which something left from the row before would show.
    EXPECT_EQ(select("select * from T order by Name"),
              "a|-32768|9223372036854775807|a long note of many words\n"
              "b|7|-9223372036854775807|short\n"
              "c|-|-|-\n"
              "d|0|1|Caf\u00e9 \u20ac\n"
              "e|-|-|x\n");
}

// A filter on a query sees the rows as its fields show them (UTF-8 text, nulls) and hides
// the others from reading, counting and moving.
TEST_F(SiteDatabase, AFilteredQueryShowsTheRowsItsFilterAccepts) {
    // The byte lengths 9, 5 and 6 serve as codes again. Code is text, so the order is 00, 5, 6, 9,
    // 99.
    for (const char* label : {"Caf\u00e9 \u20ac", "Plain", "Na\u00efve"})
        exec("insert into Categories (Code, Label) values (:C, :L)",
             {{"C", std::to_string(std::string(label).size())}, {"L", label}});
    exec("insert into Categories (Code) values ('99')");
    TABSQuery query;
    query.SetDatabaseName("ABSData");
    query.SetSQLText("select Label, Code from Categories order by Code");
    // Accepts a null label or one with either accented letter, so "None" and "Plain" are hidden.
    // The accented letters are found only if the field gives its text as UTF-8.
    query.OnFilterRecord = [](db::TDataSet& dataSet, bool& accept) {
        const db::TField& label = dataSet.FieldByName("Label");
        accept = label.IsNull() || label.AsString().find("\u00e9") != std::string::npos ||
                 label.AsString().find("\u00ef") != std::string::npos;
    };
    query.Open();
    query.SetFiltered(true);
    EXPECT_EQ(rowsOf(query), "Na\u00efve|6\nCaf\u00e9 \u20ac|9\n-|99\n");
    EXPECT_EQ(query.RecordCount(), 3);
    // The last accepted row is the one with the null label and code 99.
    query.Last();
    EXPECT_EQ(query.Fields()[1].AsString(), "99");
    query.SetFiltered(false);
    EXPECT_EQ(rowsOf(query), "None|00\nPlain|5\nNa\u00efve|6\nCaf\u00e9 \u20ac|9\n-|99\n");
}

TEST_F(SiteDatabase, ResultsAreReadOnly) {
    TABSQuery query;
    query.SetDatabaseName("ABSData");
    query.SetSQLText("select * from Categories");
    // SetReadOnly is not called here, unlike in select, so the refusal of Edit does not depend on
    // that setting.
    query.Open();
    EXPECT_THROW(query.Edit(), db::EDatabaseError);
    EXPECT_EQ(query.RecordCount(), 1);
}

TEST_F(SiteDatabase, RefreshRunsTheStatementAgainAndKeepsThePosition) {
    fill();
    TABSQuery query;
    query.SetDatabaseName("ABSData");
    query.SetSQLText("select Site from Passwords order by Site");
    query.Open();
    query.Next();
    ASSERT_EQ(query.Fields()[0].AsString(), "beta");

    exec("insert into Passwords (Site) values ('zeta')");
    // The row under the cursor gets a name that still sorts second, and 'zeta' goes to the end, so
    // the kept position has to show 'Beta2'.
    exec("update Passwords set Site = 'Beta2' where Site = 'beta'");
    query.Refresh();
    EXPECT_EQ(query.RecordCount(), 6);
    // Read before rowsOf, which moves the cursor.
    EXPECT_EQ(query.Fields()[0].AsString(), "Beta2");
    EXPECT_EQ(rowsOf(query), "Alpha\nBeta2\nloose\nmail\norphan\nzeta\n");
}

TEST_F(SiteDatabase, TableFilterShowsNullLabelsAndMatchesPrefixes) {
    exec("insert into Categories (Code) values ('05')");
    exec("insert into Categories (Code, Label) values ('01', 'Work')");
    auto categories = table("Categories");
    categories->SetIndexFieldNames("Code");
    categories->SetFilter("Label <> 'None'");
    categories->SetFiltered(true);
    categories->Open();
    // The row without a label passes the comparison with 'None', and the index on Code puts it
    // last.
    EXPECT_EQ(rowsOf(*categories), "Work|01\n-|05\n");
    // The filter changes while the table is open and takes effect at once. The star asks for a
    // prefix, but 'wo' differs from 'Wo' in case, so nothing matches until the option below is
    // set.
    categories->SetFilter("Label = 'wo*'");
    EXPECT_EQ(rowsOf(*categories), "");
    categories->SetFilterOptions({db::TFilterOption::foCaseInsensitive});
    EXPECT_EQ(rowsOf(*categories), "Work|01\n");
}

TEST_F(SiteDatabase, StatementsBeyondTheProgramsUseTheSameConstraints) {
    exec("create table Notes (Id integer not null primary key, Body varchar(40));"
         "create unique index Body_ndx on Notes (Body)");
    EXPECT_EQ(
        exec("insert into Notes values (1, 'a'); insert into notes (Id, Body) values (2, 'b')"), 2);
    // Each statement breaks one constraint only: the first repeats Id 1 with a new body, the
    // second repeats body 'a' with a new Id. The error has to name the constraint, with a
    // different prefix for the primary key than for a unique index.
    const char* duplicates[][2] = {
        {"insert into Notes values (1, 'c')", "C_PK$Id"},
        {"insert into Notes values (3, 'a')", "C_Unique$Body"},
    };
    for (const auto& duplicate : duplicates) {
        try {
            exec(duplicate[0]);
            // Records the failure without leaving the test, so the other statement is still tried.
            ADD_FAILURE() << duplicate[0];
        } catch (const EABSEngineError& error) {
            EXPECT_NE(error.ErrorText().find(duplicate[1]), std::string::npos) << error.Message();
        }
    }
    EXPECT_EQ(exec("delete from Notes where Id = 1"), 1);
    // The remaining row has Id 2, hence 12. That it stands alone also shows that neither refused
    // insert left a row behind.
    EXPECT_EQ(select("select Id + 10, Body from Notes"), "12|b\n");
    exec("drop table notes");
    EXPECT_FALSE(database.TableExists("Notes"));
}

// A table whose record could never be stored is refused before anything reaches the file.
TEST_F(SiteDatabase, TablesThatCannotBeStoredAreRefusedBeforeAnythingIsWritten) {
    // Both copies of the file are read while the database is closed, so they compare like with
    // like.
    database.Close();
    std::ifstream in(path(), std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    database.Open();
    // No column of the second table is longer than 2000; it is the 4100 characters together that
    // make its record too large.
    const std::pair<const char*, uint32_t> refused[] = {
        {"CREATE TABLE N1 (C0 VARCHAR(8000))", 20174},
        {"CREATE TABLE N2 (C0 VARCHAR(2000), C1 VARCHAR(2000), C2 VARCHAR(100))", 20174},
        {"CREATE TABLE N3 (C0 VARCHAR(2147483647))", 20174},
    };
    for (const auto& [sql, code] : refused) {
        EXPECT_EQ(nativeErrorOf([&] { exec(sql); }), code) << sql;
        // "CREATE TABLE " has 13 characters, so the two that follow are the table name, such as
        // N1.
        EXPECT_FALSE(database.TableExists(std::string(sql).substr(13, 2))) << sql;
    }
    EXPECT_EQ(CheckDatabase(database), std::vector<std::string>{});
    database.Close();
    in.open(path(), std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A plain truth check, because EXPECT_EQ would print the bytes of both files on a failure.
    EXPECT_TRUE(after == before);
}

TEST_F(SiteDatabase, APreparedUpdateRunsWithEachParameterSetUntilTheTextChanges) {
    fill();
    TABSQuery query;
    query.SetDatabaseName("ABSData");
    query.SetSQLText("Update Passwords set Category = :Code where Site = :Site");
    query.ParamByName("Code").SetAsString("02");
    query.SetPrepared(true);
    ASSERT_TRUE(query.Prepared());
    // Preparing keeps a value that was set beforehand.
    EXPECT_EQ(query.ParamByName("Code").AsString(), "02");

    // The third run matches no row, so its count has to be 0 and not the 1 of the run before.
    const struct {
        const char* site;
        const char* code;
        int64_t rows;
    } runs[] = {{"Alpha", "02", 1}, {"mail", "01", 1}, {"nowhere", "01", 0}, {"loose", "00", 1}};
    for (const auto& run : runs) {
        query.ParamByName("Site").SetAsString(run.site);
        query.ParamByName("Code").SetAsString(run.code);
        query.ExecSQL();
        EXPECT_EQ(query.RowsAffected(), run.rows) << run.site;
    }
    // 'beta' and 'orphan' were not in any run and keep the codes from fill.
    EXPECT_EQ(select("select Site, Category from Passwords order by Site"),
              "Alpha|02\nbeta|02\nloose|00\nmail|01\norphan|77\n");

    // A new text ends the prepared state, but parameters whose names occur in it again keep their
    // values. Code is still '00' and Site still 'loose' from the last run, so the statement below
    // writes the note of that row without setting either.
    query.SetSQLText("Update Passwords set Note = :Code where Site = :Site");
    EXPECT_FALSE(query.Prepared());
    EXPECT_EQ(query.ParamByName("Code").AsString(), "00");
    query.SetPrepared(true);
    query.ExecSQL();
    EXPECT_EQ(select("select Site, Note, Category from Passwords where Site = 'loose'"),
              "loose|00|00\n");

    // The incomplete text is accepted here; preparing it is what throws, and the query then stays
    // unprepared.
    query.SetSQLText("Update Passwords set");
    EXPECT_THROW(query.SetPrepared(true), EABSException);
    EXPECT_FALSE(query.Prepared());
}

TEST_F(SiteDatabase, APreparedSelectOpensWithTheCurrentParameterValue) {
    fill();
    TABSQuery query;
    query.SetDatabaseName("ABSData");
    query.SetSQLText("Select Site from passwords where Category = :code order by 1");
    query.SetPrepared(true);
    for (const auto& [code, rows] : {std::pair{"02", "beta\n"}, std::pair{"77", "orphan\n"}}) {
        // Set while the query is closed. The query is prepared just once, so each Open has to take
        // up the value of the moment.
        query.ParamByName("Code").SetAsString(code);
        query.Open();
        EXPECT_EQ(rowsOf(query), rows);
        query.Close();
    }
}

struct IndexedOrder {
    const char* name;
    // Field names separated by semicolons, in index order; descFields names those among them that
    // run downwards.
    const char* fields;
    db::TIndexOptions options;
    const char* descFields;
    const char* select;
    std::vector<sql::OrderColumn> order; // as the select asks for it
    // Whether scanOrdered can answer this order from the index. The select has to give the same
    // rows in either case.
    bool indexServes;
};

// Names the case where a failure reports its parameter.
void PrintTo(const IndexedOrder& c, std::ostream* os) {
    *os << c.name;
}

// An ascending index does not serve a descending order, and a case-insensitive one does not serve
// a plain order by name. An index on Name and Num does serve an order by Name alone. The condition
// in WithFilter concerns only the select, since scanOrdered is handed just the order.
const IndexedOrder kIndexedOrders[] = {
    {"Ascending", "Name", {}, "", "select * from T order by name", {{0, false}}, true},
    {"ByColumnNumber", "Name", {}, "", "select Name, Num from T order by 1", {{0, false}}, true},
    {"Descending", "Name", {}, "Name", "select * from T order by Name desc", {{0, true}}, true},
    {"DirectionDiffers", "Name", {}, "", "select * from T order by Name desc", {{0, true}}, false},
    {"TwoColumns",
     "Name;Num",
     {},
     "Num",
     "select * from T order by Name, Num desc",
     {{0, false}, {1, true}},
     true},
    {"LeadingColumn", "Name;Num", {}, "", "select * from T order by Name", {{0, false}}, true},
    {"Integers", "Num", {}, "", "select * from T order by Num", {{1, false}}, true},
    {"CaseInsensitive",
     "Name",
     {db::TIndexOption::ixCaseInsensitive},
     "",
     "select * from T order by Name",
     {{0, false}},
     false},
    {"WithFilter",
     "Name",
     {},
     "",
     "select Name from T where Num <> 3 order by Name",
     {{0, false}},
     true},
};

class IndexedOrders : public SiteDatabase, public ::testing::WithParamInterface<IndexedOrder> {};

TEST_P(IndexedOrders, GiveTheRowsTheSortGives) {
    exec("create table T (Name varchar(30), Num integer)");
    // Case variants, nulls, ties, and two long texts whose 20-character prefixes sort the
    // other way round than the whole texts do.
    exec("insert into T values ('abc', 2); insert into T values ('ABC', 1);"
         "insert into T values (NULL, 3); insert into T values ('Abc', NULL);"
         "insert into T values ('abd', 1); insert into T values ('abc', 1);"
         "insert into T values ('b', 2); insert into T values ('xxxxxxxxxxxxxxxxxxxAa', 5);"
         "insert into T values ('Ab', 4); insert into T values (NULL, NULL);"
         "insert into T values ('abc', 2); insert into T values ('xxxxxxxxxxxxxxxxxxxab', 6)");
    // Taken before the index exists, so it is the result of sorting and the measure for the same
    // select afterwards.
    const std::string sorted = select(GetParam().select);
    ASSERT_NE(sorted, "");

    auto t = table("T");
    t->AddIndex("T_ndx", GetParam().fields, GetParam().options, {}, GetParam().descFields);
    // Whole lines are compared, so rows that tie in the sort columns have to keep their order too,
    // such as the 'abc' rows, inserted with 2, 1 and 2.
    EXPECT_EQ(select(GetParam().select), sorted);

    // Asked directly because equal results would not show whether the index was used.
    TABSDatabaseCatalog catalog(database);
    bool visited = false;
    EXPECT_EQ(catalog.openTable("T")->scanOrdered(GetParam().order,
                                                  [&](sql::RowId, const sql::SqlRow&) {
                                                      visited = true;
                                                      // One row is enough to know that the scan began.
                                                      // When the index does not serve the order, the
                                                      // visitor must not be called at all, or a caller
                                                      // that sorts instead would see rows twice.
                                                      return false;
                                                  }),
              GetParam().indexServes);
    EXPECT_EQ(visited, GetParam().indexServes);
}

INSTANTIATE_TEST_SUITE_P(Query, IndexedOrders, ::testing::ValuesIn(kIndexedOrders),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SiteDatabase, AnIndexThatLacksARecordLosesNoRowOfAnOrderedResult) {
    exec("create table T (Name varchar(30)); create index T_ndx on T (Name)");
    for (const char* name : {"c", "a", "b"})
        exec("insert into T values (:N)", {{"N", name}});
    auto data = database.OpenTableData("T");
    auto first = data->Records().firstRecord();
    ASSERT_TRUE(first);
    std::vector<uint8_t> record = data->NewRecord();
    ASSERT_TRUE(data->ReadRecord(*first, record.data()));
    // Takes only the entry out of the index and leaves the record in the table, so the index now
    // knows two of the three rows.
    data->FindIndex("T_ndx")->deleteRecord(record.data(), *first);
    // Following the index alone would lose a row, so the full result shows that the missing entry
    // was noticed.
    EXPECT_EQ(select("select * from T order by Name"), "a\nb\nc\n");
}

struct IndexDrop {
    const char* name;
    const char* drop;
    const char* duplicate; // refused while the index stands
    const char* constraint;
    const char* table;
    const char* index;
};

// Names the case where a failure reports its parameter.
void PrintTo(const IndexDrop& c, std::ostream* os) {
    *os << c.name;
}

// The two cases use the two ways to name an index's table, and the second also writes both names
// in another case than they were created with. The duplicate label comes with the new code '03',
// so the unique index on Code cannot be what refuses it.
const IndexDrop kIndexDrops[] = {
    {"UniqueByQualifiedName", "drop index Categories.Label_ndx",
     "insert into Categories (Code, Label) values ('03', 'Work')", "C_Unique$Label", "Categories",
     "Label_ndx"},
    {"PrimaryByOnClause", "DROP INDEX site_ndx ON passwords",
     "insert into Passwords (Site) values ('mail')", "C_PK$Site", "Passwords", "Site_ndx"},
};

class DroppedIndexes : public SiteDatabase, public ::testing::WithParamInterface<IndexDrop> {
protected:
    bool hasConstraint(const std::string& name) {
        // Opened anew on each call, so the answer reflects the definitions as they are after a
        // drop or a reopening.
        auto data = database.OpenTableData(GetParam().table);
        for (const auto& constraint : data->Definitions().constraints)
            if (constraint.name == name)
                return true;
        return false;
    }
};

TEST_P(DroppedIndexes, TakeTheirConstraintAndLeaveTheRowsReadable) {
    fill();
    EXPECT_THROW(exec(GetParam().duplicate), EABSEngineError);
    ASSERT_TRUE(hasConstraint(GetParam().constraint));
    const std::string before = select(std::string("select * from ") + GetParam().table);

    exec(GetParam().drop);
    EXPECT_EQ(select(std::string("select * from ") + GetParam().table), before);
    // The statement refused above now stores its row, so the constraint is gone in effect and not
    // just by name.
    EXPECT_EQ(exec(GetParam().duplicate), 1);
    EXPECT_TRUE(CheckDatabase(database).empty());

    // Reopening shows that the drop was stored in the file and not only in the open database.
    database.Close();
    database.Open();
    EXPECT_FALSE(hasConstraint(GetParam().constraint));
    // A second drop gets the same code as an index name that the table does not have.
    EXPECT_EQ(nativeErrorOf([&] { exec(GetParam().drop); }), 20050u);
    auto reopened = table(GetParam().table);
    reopened->Open();
    for (int i = 0; i < reopened->IndexDefs().Count(); ++i)
        EXPECT_NE(reopened->IndexDefs()[i].Name, GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Query, DroppedIndexes, ::testing::ValuesIn(kIndexDrops),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SiteDatabase, DropIndexRefusesUnknownNamesAndOpenTransactions) {
    EXPECT_EQ(nativeErrorOf([&] { exec("drop index Nowhere.Site_ndx"); }), 10028u);
    // Label_ndx exists, but on Categories: an index is looked up within the table named.
    EXPECT_EQ(nativeErrorOf([&] { exec("drop index Passwords.Label_ndx"); }), 20050u);
    database.StartTransaction();
    EXPECT_EQ(nativeErrorOf([&] { exec("drop index Passwords.Site_ndx"); }), 30450u);
    database.Rollback();
    // Both inserts together show that the refused drop left the index working: a new site goes in,
    // and its repetition is turned away.
    EXPECT_EQ(exec("insert into Passwords (Site) values ('x')"), 1);
    EXPECT_THROW(exec("insert into Passwords (Site) values ('x')"), EABSEngineError);
}

TEST_F(SiteDatabase, ADroppedIndexGivesItsPagesBackToTheNextOne) {
    auto passwords = table("Passwords", {{"Site", 255}, {"URL", 255}});
    passwords->Open();
    // One transaction spans the 400 inserts, so they are committed together.
    database.StartTransaction();
    for (int i = 0; i < 400; ++i) {
        passwords->Insert();
        passwords->FieldByName("Site").SetAsString("site " + std::to_string(i));
        passwords->FieldByName("URL").SetAsString("https://example.com/" + std::to_string(i));
        passwords->Post();
    }
    database.Commit();
    passwords->Close();
    exec("create index Url_ndx on Passwords (URL)");
    // Measured with the first index in place. If the drop did not free its pages for reuse,
    // building the same index again would need new ones and the file would grow.
    const uint64_t size = fileSize(path());
    exec("drop index Passwords.Url_ndx");
    exec("create index Url_ndx on Passwords (URL)");
    EXPECT_EQ(fileSize(path()), size);
    EXPECT_TRUE(CheckDatabase(database).empty());
}

} // namespace
} // namespace korvane::engine::test
