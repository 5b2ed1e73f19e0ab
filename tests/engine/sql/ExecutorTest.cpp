/*
 * Runs SQL statements against an in-memory catalog and compares rows, affected counts and errors
 * with expected texts. The fixture sets up two tables with their index and unique columns; a test
 * fills them, passes a statement through run, and renders the result to one string. The in-memory
 * tables also count index lookups, stored reads and started batches and show whether they are
 * locked, so tests can check how a result came about. The filter test is the exception and calls
 * RowFilter directly.
 */
#include "engine/sql/Executor.h"

#include "MemoryCatalog.h"
#include "engine/sql/RowFilter.h"
#include "engine/sql/ValueCompare.h"
#include "platform/os/Collation.h"

#include <gtest/gtest.h>
#include <map>

namespace korvane::engine::sql::test {
namespace {

std::vector<SqlColumn> strings(std::initializer_list<std::pair<const char*, int>> columns) {
    std::vector<SqlColumn> out;
    for (const auto& [name, size] : columns)
        out.push_back({name, SqlType::String, size});
    return out;
}

// A null pointer becomes a null value, which lets the case tables below write nulls as nullptr.
Value text(const char* value) {
    return value ? Value(std::string(value)) : Value();
}

// Rows as "a|b" lines; null shows as "-".
std::string render(const SqlResult& result) {
    std::string out;
    // It is declared outside the loop because row() is handed it and returns a reference, which
    // has to stay valid while the row is printed.
    SqlRow scratch;
    for (std::size_t r = 0; r < result.rows.size(); ++r) {
        const SqlRow& row = result.rows.row(r, scratch);
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? "|" : "") + (isNull(row[i]) ? std::string("-") : valueText(row[i]));
        // Each row ends with a newline, so an empty string means no rows at all, while a single
        // null value gives "-" and a newline.
        out += "\n";
    }
    return out;
}

std::string columnNames(const SqlResult& result) {
    std::string out;
    for (const ResultColumn& column : result.columns)
        out += (out.empty() ? "" : ",") + column.name;
    return out;
}

// The two tables of the password manager, as its set-up creates them: Site primary, Code and
// Label unique, every index an index the executor may use.
class SiteCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        // Sorting and text comparison depend on the collation locale, so it is set before each
        // test and does not rest on the machine's settings.
        setCollationLocale("en_US");
        auto& passwords = catalog.add("Passwords", strings({{"Site", 255},
                                                            {"UserName", 40},
                                                            {"Note", 255},
                                                            {"URL", 255},
                                                            {"Password", 40},
                                                            {"Category", 2}}));
        // The numbers are column positions: 0 is Site here, while 0 and 1 in Categories are Label
        // and Code. The in-memory table uses them to serve lookups and to refuse duplicates.
        passwords.indexed = {0};
        passwords.unique = {0};
        auto& categories = catalog.add("Categories", strings({{"Label", 25}, {"Code", 2}}));
        categories.indexed = {0, 1};
        categories.unique = {0, 1};
    }

    void site(const char* name, const char* category) {
        catalog.openTable("Passwords")
            ->insertRow({text(name), text("user"), Value(), Value(), text("pw"), text(category)});
    }
    void category(const char* label, const char* code) {
        catalog.openTable("Categories")->insertRow({text(label), text(code)});
    }
    // The data holds the awkward cases on purpose: names in mixed case for the collation, "orphan"
    // with a code that has no category, and "loose" with a null one. The last two must drop out of
    // the joins but appear in plain selects.
    void fill() {
        category("None", "00");
        category("Work", "01");
        category("Bank", "02");
        site("zeta.example", "01");
        site("Alpha", "02");
        site("beta", "00");
        site("mail", "01");
        site("orphan", "77"); // a code no category has
        site("loose", nullptr);
    }

    StatementOutcome run(const std::string& sql, const ParamList& params = {}) {
        return runSql(catalog, sql, params, fast);
    }

    MemoryCatalog catalog;
    ExecutorOptions fast{3, std::chrono::milliseconds(1), 4};
};

// The name also becomes part of the generated test's name, so it has to be unique and made of
// letters and digits. The columns are joined by commas and the rows are in the form render gives.
struct ProgramQuery {
    const char* name;
    std::string sql;
    ParamList params;
    const char* columns;
    const char* rows;
};

// Names the case where a failure reports its parameter.
void PrintTo(const ProgramQuery& c, std::ostream* os) {
    *os << c.name;
}

// The statements keep their odd spelling, since the parser has to take it: the literal '01' runs
// straight into "order by", :code is bound under the name Code, and one statement begins with a
// comment line. "order by 2" counts the selected columns, so it sorts by Code, the second of them.
const ProgramQuery kProgramQueries[] = {
    {"AllSites",
     "Select * from Passwords\n  order by site",
     {},
     "Site,UserName,Note,URL,Password,Category",
     "Alpha|user|-|-|pw|02\nbeta|user|-|-|pw|00\nloose|user|-|-|pw|-\nmail|user|-|-|pw|01\n"
     "orphan|user|-|-|pw|77\nzeta.example|user|-|-|pw|01\n"},
    {"OneCategoryWithoutBlankBeforeOrder",
     "Select Site from Passwords where Category = '" + std::string("01") + "'" + "order by site",
     {},
     "Site",
     "mail\nzeta.example\n"},
    {"LowerCaseParameterAndTableName",
     "Select Site from passwords where Category = :code",
     {{"Code", std::string("02")}},
     "Site",
     "Alpha\n"},
    {"JoinBySite",
     "Select p.Site, c.Label from Passwords p, Categories c\nwhere p.Category = c.code\n"
     "order by p.Site",
     {},
     "Site,Label",
     "Alpha|Bank\nbeta|None\nmail|Work\nzeta.example|Work\n"},
    {"JoinByLabelThenSite",
     "Select p.Site, c.Label from Passwords p, Categories c where p.Category = c.code order by "
     "c.Label,p.Site",
     {},
     "Site,Label",
     "Alpha|Bank\nbeta|None\nmail|Work\nzeta.example|Work\n"},
    {"CategoriesByLabel",
     "select Code, Label from Categories\norder by label",
     {},
     "Code,Label",
     "02|Bank\n00|None\n01|Work\n"},
    {"CommentLineFirst",
     "-- all of them\nselect Code from Categories order by 1 desc",
     {},
     "Code",
     "02\n01\n00\n"},
    {"ColumnNumberAndAlias",
     "select Label as Name, Code from Categories order by 2",
     {},
     "Name,Code",
     "None|00\nWork|01\nBank|02\n"},
};

// Deriving from the fixture and WithParamInterface together gives the parameterised tests the same
// catalog and helpers as the plain ones.
class ProgramQueries : public SiteCatalog, public ::testing::WithParamInterface<ProgramQuery> {};

TEST_P(ProgramQueries, GiveTheRowsTheProgramsExpect) {
    fill();
    const ProgramQuery& q = GetParam();
    StatementOutcome outcome = run(q.sql, q.params);
    // This has to be a fatal check, because the lines below dereference the result.
    ASSERT_TRUE(outcome.result.has_value());
    EXPECT_EQ(columnNames(*outcome.result), q.columns);
    EXPECT_EQ(render(*outcome.result), q.rows);
}

INSTANTIATE_TEST_SUITE_P(Executor, ProgramQueries, ::testing::ValuesIn(kProgramQueries),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Site is indexed and Category is not. The first statement costs one lookup, with the Category
// condition left to be checked on the row found; the second must leave the count at one.
TEST_F(SiteCatalog, EqualityWithAConstantIsServedByTheIndex) {
    fill();
    StatementOutcome outcome =
        run("select Site from Passwords where Site = 'mail' and Category = '01'");
    EXPECT_EQ(render(*outcome.result), "mail\n");
    EXPECT_EQ(catalog.table("Passwords").indexLookups, 1);
    run("select Site from Passwords where Category = '01'"); // no index on Category
    EXPECT_EQ(catalog.table("Passwords").indexLookups, 1);
}

// Whole rows in an index's order come as the table stores them; where the index's order is
// not quite the collation's (it settles long texts on a prefix) they are put in order, a few
// rows by moving them, many by sorting. Equal texts stay in id order.
TEST_F(SiteCatalog, StoredRowsInAnIndexOrderComeInTheOrderAskedFor) {
    auto& table = catalog.add("T", strings({{"Name", 30}, {"Tag", 2}}));
    const char* names[] = {"b", "a", "c", "b", "d", "e", "f"};
    for (const char* name : names)
        catalog.openTable("T")->insertRow({text(name), text(name)});
    const struct {
        const char* what;
        std::vector<RowId> claimed;
    } cases[] = {
        {"as sorted", {2, 1, 4, 3, 5, 6, 7}},
        {"two out of place", {2, 3, 1, 4, 5, 7, 6}},
        {"reversed", {7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        // The row ids run from 1 in insertion order, so the names sort as 2, 1, 4, 3, 5, 6, 7. The
        // second case claims a, c, b, b, d, f, e, which a few moves put right. The single stored
        // read shows that the table was asked for its rows in each case, however far off the
        // claimed order was.
        table.storedOrder = c.claimed;
        table.storedReads = 0;
        StatementOutcome outcome = run("select * from T order by Name");
        EXPECT_EQ(render(*outcome.result), "a|a\nb|b\nb|b\nc|c\nd|d\ne|e\nf|f\n") << c.what;
        EXPECT_EQ(table.storedReads, 1) << c.what;
    }
    // Ties by id: the first "b" (id 1) comes before the second (id 4) however they came.
    table.storedOrder = {2, 4, 1, 3, 5, 6, 7};
    // The two "b" rows were identical until now; changing the tag of row 4 makes their order
    // visible. The claimed order puts 4 before 1, and the result must turn them round.
    table.rows.at(4)[1] = text("b2");
    EXPECT_EQ(render(*run("select * from T order by Name").result),
              "a|a\nb|b\nb|b2\nc|c\nd|d\ne|e\nf|f\n");
    // A condition, or only some columns, and the rows are made as before.
    table.storedReads = 0;
    EXPECT_EQ(render(*run("select Name from T where Tag <> 'a' order by Name").result),
              "b\nb\nc\nd\ne\nf\n");
    EXPECT_EQ(table.storedReads, 0);
}

TEST_F(SiteCatalog, UpdateAssignsBoundParametersAndCountsRows) {
    fill();
    StatementOutcome one = run("Update Passwords set Category = :Code where Site = :Site",
                               {{"Code", std::string("02")}, {"Site", std::string("mail")}});
    EXPECT_EQ(one.rowsAffected, 1);
    EXPECT_EQ(render(*run("select Category from Passwords where Site = 'mail'").result), "02\n");

    // Without a condition each of the six sites is counted, including "beta", which had '00'
    // already.
    EXPECT_EQ(run("Update Passwords set Category = '00'").rowsAffected, 6);
    // A null differs from a constant in this engine, so the empty result also shows that "loose"
    // received its category.
    EXPECT_EQ(render(*run("select Site from Passwords where Category <> '00'").result), "");
    EXPECT_FALSE(catalog.table("Passwords").locked);
}

TEST_F(SiteCatalog, UpdateOnAnEmptyTableAffectsNothing) {
    EXPECT_EQ(run("Update Passwords set Category = '00'").rowsAffected, 0);
}

// The columns are listed as Code, Label while the table has Label first, so values must follow the
// names in the list and not their position.
TEST_F(SiteCatalog, InsertSetsListedColumnsAndLeavesTheOthersNull) {
    StatementOutcome outcome = run("Insert into Categories (Code, Label) values ('00', 'None')");
    EXPECT_EQ(outcome.rowsAffected, 1);
    EXPECT_EQ(render(*run("select * from Categories").result), "None|00\n");
    run("insert into Passwords (Site) values ('x')");
    EXPECT_EQ(render(*run("select Site, Note, Category from Passwords").result), "x|-|-\n");
}

// Giving three categories the same label breaks the unique column at the second row, when the
// first has already been changed. The labels read at the end show that the cancelled batch took
// that change back.
TEST_F(SiteCatalog, FailedBatchIsCancelledRetriedAndThenRaised) {
    fill();
    auto& table = catalog.table("Categories");
    try {
        run("update Categories set Label = 'Same'");
        FAIL() << "a duplicate label was posted";
    } catch (const EABSException& error) {
        EXPECT_EQ(error.NativeError(), 30320u);
    }
    // Each attempt starts a batch of its own, so the number started equals the number of attempts
    // allowed before the error is passed on.
    EXPECT_EQ(table.batchesStarted, fast.batchAttempts);
    EXPECT_FALSE(table.locked);
    EXPECT_EQ(render(*run("select Label from Categories").result), "None\nWork\nBank\n");
}

// Retrying is meant for the engine's own exceptions. A std::bad_alloc leaves after one batch, and
// the table must still be unlocked on the way out.
TEST_F(SiteCatalog, FailureOutsideTheEngineIsNotRetried) {
    fill();
    auto& table = catalog.table("Categories");
    table.updatesRunOutOfMemory = true;
    EXPECT_THROW(run("update Categories set Label = 'Same'"), std::bad_alloc);
    EXPECT_EQ(table.batchesStarted, 1);
    EXPECT_FALSE(table.locked);
}

// "9" beats "10" because texts are compared by character, while "09" loses to it. Nulls are passed
// over, and with no rows max still gives one row holding a null.
TEST_F(SiteCatalog, TextCompareUsesTheCollationNotNumbers) {
    struct Case {
        std::vector<const char*> codes;
        const char* expected;
    };
    const Case cases[] = {
        {{"00", "09", "10"}, "10\n"},
        {{"00", "9", "10"}, "9\n"},
        {{"b", "A", "a"}, "b\n"},
        {{nullptr, "01"}, "01\n"},
        {{}, "-\n"},
    };
    for (const Case& c : cases) {
        catalog.table("Categories").rows.clear();
        // The code doubles as the label because Label is unique too; the null code needs a label
        // of its own, hence "x".
        for (const char* code : c.codes)
            category(code ? code : "x", code);
        EXPECT_EQ(render(*run("select max(Code) from Categories").result), c.expected)
            << c.codes.size();
    }
}

TEST_F(SiteCatalog, NullsCountAsLowestAgainstConstantsAndUnknownOtherwise) {
    category("None", "00");
    category(nullptr, "01");
    category("Bank", nullptr);
    struct Case {
        const char* where;
        const char* rows;
    };
    // Against a constant a null acts as the lowest value, so "< 'A'" selects the row without a
    // label. Between two columns it makes the comparison unknown, so neither "Label = Code" nor
    // its negation selects the rows with a null: just None|00 is left for the negation.
    const Case cases[] = {
        {"Label <> 'None'", "-|01\nBank|-\n"}, {"Label < 'A'", "-|01\n"},
        {"Label >= 'A'", "None|00\nBank|-\n"}, {"Label = Code", ""},
        {"not (Label = Code)", "None|00\n"},   {"Label is null or Code is null", "-|01\nBank|-\n"},
        {"Label <> Code", "None|00\n"},        {"upper(Label) = 'BANK'", "Bank|-\n"},
        {"Label like 'N%'", "None|00\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(*run(std::string("select * from Categories where ") + c.where).result),
                  c.rows)
            << c.where;
    }
}

TEST_F(SiteCatalog, AndAndOrFollowThreeValuedLogic) {
    category(nullptr, "01");
    // On the one row: true, false, and unknown (a null compared with a column).
    const std::map<char, std::string> operands = {
        {'T', "Code = '01'"}, {'F', "Code = '02'"}, {'U', "Label = Code"}};
    // The truth value is found from outside: a row selected by the condition means true, one
    // selected by its negation false, and neither means unknown. For F and U, for example, the
    // negation selects the row, so the whole is false although one side is unknown.
    struct Case {
        char left;
        const char* op;
        char right;
        char expected;
    };
    const Case cases[] = {
        {'T', "and", 'T', 'T'}, {'T', "and", 'F', 'F'}, {'T', "and", 'U', 'U'},
        {'F', "and", 'T', 'F'}, {'F', "and", 'F', 'F'}, {'F', "and", 'U', 'F'},
        {'U', "and", 'T', 'U'}, {'U', "and", 'F', 'F'}, {'U', "and", 'U', 'U'},
        {'T', "or", 'T', 'T'},  {'T', "or", 'F', 'T'},  {'T', "or", 'U', 'T'},
        {'F', "or", 'T', 'T'},  {'F', "or", 'F', 'F'},  {'F', "or", 'U', 'U'},
        {'U', "or", 'T', 'T'},  {'U', "or", 'F', 'U'},  {'U', "or", 'U', 'U'},
    };
    for (const Case& c : cases) {
        const std::string condition =
            "(" + operands.at(c.left) + ") " + c.op + " (" + operands.at(c.right) + ")";
        auto selects = [&](const std::string& where) {
            return !render(*run("select Code from Categories where " + where).result).empty();
        };
        // Neither the condition nor its negation selects a row it is unknown for.
        const char truth = selects(condition)                   ? 'T'
                           : selects("not (" + condition + ")") ? 'F'
                                                                : 'U';
        EXPECT_EQ(truth, c.expected) << condition;
    }
}

TEST_F(SiteCatalog, FilterMatchesPrefixesAndShowsNullLabels) {
    const auto columns = catalog.table("Categories").columns;
    struct Case {
        const char* filter;
        bool caseInsensitive;
        bool partial;
        const char* label;
        bool shown;
    };
    // The star works as a prefix mark just when partial matching is on; without it 'Ba*' does not
    // match "Bank". A null label passes "<> 'None'", in line with the comparison of nulls and
    // constants in statements, and an empty filter shows the row.
    const Case cases[] = {
        {"Label <> 'None'", false, true, nullptr, true},
        {"Label <> 'None'", false, true, "None", false},
        {"Label = 'Ba*'", false, true, "Bank", true},
        {"Label = 'Ba*'", false, true, "bank", false},
        {"Label = 'Ba*'", true, true, "bank", true},
        {"Label = 'Ba*'", false, false, "Bank", false},
        {"", false, true, "Bank", true},
    };
    for (const Case& c : cases) {
        RowFilter filter(c.filter, columns, c.caseInsensitive, c.partial);
        EXPECT_EQ(filter.matches({text(c.label), text("01")}), c.shown) << c.filter;
    }
}

struct ErrorCase {
    const char* sql;
    uint32_t code;
    const char* message;
};

TEST_F(SiteCatalog, ErrorsCarryTheEngineTextAndCode) {
    catalog.add("Numbers", {{"N", SqlType::Integer, 0}});
    // The lock held by another matters to the update case; the selects on this table still get as
    // far as their own errors.
    catalog.table("Categories").lockedByOther = true;
    // The same type mismatch has two forms. Against a constant it is raised as 30044; between
    // columns of two tables it arrives as 10328, with the field names in front and the original
    // text and code inside.
    const ErrorCase cases[] = {
        {"select * from Nothing", 10028, "Table not found, table name = Nothing"},
        {"select Code from Categories order by Label", 30195,
         "Column 'Label' from ORDER BY clause not found"},
        {"select p.Site from Passwords p order by q.Site", 30195,
         "Column 'q.Site' from ORDER BY clause not found"},
        {"select * from Passwords where Colour = 'red'", 30144,
         "Search condition is not applicable"},
        // A condition whose value is no boolean: a column, and a sum.
        {"select * from Passwords where Site", 30144, "Search condition is not applicable"},
        {"select * from Numbers where N + 1", 30144, "Search condition is not applicable"},
        {"select * from Passwords where Category = 5", 30044,
         "Cannot compare Incompatible DataTypes: 'String' and 'Integer'"},
        {"select * from Passwords p, Numbers n where p.Category = n.N", 10328,
         "Cannot compare values for fields: p.Category, n.N. Error: Cannot compare Incompatible "
         "DataTypes: 'String' and 'Integer' - Native error: 30044"},
        // The fields of the join that failed, not of the last table in the FROM list.
        {"select * from Passwords p, Numbers n, Categories c where p.Category = n.N", 10328,
         "Cannot compare values for fields: p.Category, n.N. Error: Cannot compare Incompatible "
         "DataTypes: 'String' and 'Integer' - Native error: 30044"},
        {"insert into Passwords (Site) values (:Site)", 30356,
         "Parameter Value undefined (FieldName='Site', Type=String)"},
        {"update Categories set Code = '01'", 20223, "Table is locked"},
        {"", 30145, "Blank SQL command"},
    };
    // The comparison errors need rows with values on both sides, here the category '01' and the
    // number 1.
    site("a", "01");
    catalog.add("Numbers", {{"N", SqlType::Integer, 0}}).rows[1] = {Value(int64_t{1})};
    for (const ErrorCase& c : cases) {
        try {
            // Each statement gets a parameter Site that has no value. Just the insert refers to
            // it, and must report it as undefined instead of storing a null.
            run(c.sql, {{"Site", Value()}});
            ADD_FAILURE() << c.sql;
        } catch (const EABSException& error) {
            EXPECT_EQ(error.NativeError(), c.code) << c.sql;
            EXPECT_EQ(error.Text(), c.message) << c.sql;
        }
    }
}

} // namespace
} // namespace korvane::engine::sql::test
