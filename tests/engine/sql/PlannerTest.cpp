/*
 * Checks the plan that planSelect makes from a parsed select, without reading a row. The fixture
 * puts up to three tables in a scope, parses the text, splits its condition into terms and binds
 * them, and planning is then handed these bound terms. The tests look at the table each term went
 * to, at when a stored order may replace sorting, and at ORDER BY items that are refused. Terms
 * are compared as printed S-expressions.
 */
#include "engine/sql/Planner.h"

#include "engine/errors/ABSException.h"
#include "engine/sql/AstPrinter.h"
#include "engine/sql/Parser.h"
#include "engine/sql/TableRows.h"

#include <gtest/gtest.h>
#include <utility>

namespace korvane::engine::sql::test {
namespace {

// Three tables of two columns each: a (x, y) at 0-1, b (x, y) at 2-3, c (x, y) at 4-5.
struct PlannedSelect {
    explicit PlannedSelect(const std::string& text, int tables = 3) {
        const std::vector<SqlColumn> columns = {{"x", SqlType::String, 10},
                                                {"y", SqlType::Integer, 0}};
        const char* names[] = {"a", "b", "c"};
        for (int t = 0; t < tables; ++t)
            scope.add(names[t], "", columns);
        statements = parseSql(text, {});
        const auto& select = std::get<TABSSQLSelect>(statements.front());
        where = conjunctsOf(select.where);
        for (const Expression* term : where)
            evaluator.bind(*term, Evaluator::MissingColumn::SearchCondition);
        // Stands for SELECT *: result column i is scope column i, so two tables give x, y, x, y at
        // positions 0 to 3.
        for (int i = 0; i < scope.width(); ++i)
            resultColumns.push_back({scope.column(i).name, scope.column(i).type, 0,
                                     names[scope.tableOf(i)], "", scope.column(i).name});
        positions.resize(resultColumns.size());
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i] = static_cast<int>(i);
    }

    SelectPlan plan(bool aggregates = false) {
        const auto& select = std::get<TABSSQLSelect>(statements.front());
        return planSelect(select, scope, evaluator, where, {resultColumns, positions, aggregates});
    }

    // Declared before the evaluator, whose initializer takes it.
    ColumnScope scope;
    Evaluator evaluator{scope};
    // Holds the expressions that the pointers in where lead to, so it has to stay unchanged once
    // the constructor is done.
    std::vector<Statement> statements;
    std::vector<const Expression*> where;
    std::vector<ResultColumn> resultColumns;
    std::vector<int> positions;
};

std::vector<std::string> printed(const std::vector<const Expression*>& terms) {
    std::vector<std::string> out;
    for (const Expression* term : terms)
        out.push_back(toSExpression(*term));
    return out;
}

using Terms = std::vector<std::string>;

TEST(Planner, EachTermGoesToTheLastTableItNamesAsOwnTermJoinKeyOrJoinedTerm) {
    PlannedSelect select("SELECT * FROM a, b, c WHERE a.x = 'q' AND 1 = 1 AND b.y = a.y AND "
                         "b.x < c.x AND a.x = c.x AND c.y = 3 AND a.y = b.y + 1");
    const SelectPlan plan = select.plan();
    ASSERT_EQ(plan.tables.size(), 3u);
    // A term that names no table is the first table's.
    EXPECT_EQ(printed(plan.tables[0].own), (Terms{"(= a.x 'q')", "(= 1 1)"}));
    EXPECT_TRUE(plan.tables[0].keys.empty());
    EXPECT_TRUE(plan.tables[0].joined.empty());

    EXPECT_TRUE(plan.tables[1].own.empty());
    // b.y = a.y: a.y (1) in the rows joined so far, b.y (1) in b's own rows.
    ASSERT_EQ(plan.tables[1].keys.size(), 1u);
    EXPECT_EQ(plan.tables[1].keys[0].left, 1);
    EXPECT_EQ(plan.tables[1].keys[0].right, 1);
    // Not a plain column on each side: tested on the joined rows.
    EXPECT_EQ(printed(plan.tables[1].joined), (Terms{"(= a.y (+ b.y 1))"}));

    EXPECT_EQ(printed(plan.tables[2].own), (Terms{"(= c.y 3)"}));
    ASSERT_EQ(plan.tables[2].keys.size(), 1u);
    // a.x = c.x: a.x is at 0 in the joined rows of a and b, and c.x is at 0 in c's own rows.
    EXPECT_EQ(plan.tables[2].keys[0].left, 0);
    EXPECT_EQ(plan.tables[2].keys[0].right, 0);
    // Both sides are plain columns, but only an equality becomes a join key.
    EXPECT_EQ(printed(plan.tables[2].joined), (Terms{"(< b.x c.x)"}));
}

TEST(Planner, AnIndexMayGiveTheOrderOnlyOfOneTableWithoutAggregates) {
    struct Case {
        const char* text;
        int tables;
        bool aggregates;
        std::vector<std::pair<int, bool>> tableSort; // position in the table's rows, descending
        bool storedRows;
    };
    // In "y DESC, 1" y is the second column and 1 means the first, which gives position 1
    // descending, then 0 ascending. A WHERE keeps the sort but rules out the stored rows. Without
    // an order, with aggregates or with two tables there is neither.
    const Case cases[] = {
        {"SELECT * FROM a ORDER BY y DESC, 1", 1, false, {{1, true}, {0, false}}, true},
        {"SELECT * FROM a WHERE x = 'q' ORDER BY y", 1, false, {{1, false}}, false},
        {"SELECT * FROM a", 1, false, {}, false},
        {"SELECT * FROM a ORDER BY y", 1, true, {}, false},
        {"SELECT * FROM a, b ORDER BY 1", 2, false, {}, false},
    };
    for (const Case& c : cases) {
        PlannedSelect select(c.text, c.tables);
        const SelectPlan plan = select.plan(c.aggregates);
        std::vector<std::pair<int, bool>> tableSort;
        for (const SortColumn& column : plan.tableSort)
            tableSort.emplace_back(column.column, column.descending);
        EXPECT_EQ(tableSort, c.tableSort) << c.text;
        EXPECT_EQ(plan.storedRows, c.storedRows) << c.text;
        EXPECT_TRUE(plan.wholeRows) << c.text;
    }
}

TEST(Planner, AnOrderByItemNamingNoResultColumnIsRefused) {
    for (const char* text : {"SELECT * FROM a ORDER BY z", "SELECT * FROM a ORDER BY 3",
                             "SELECT * FROM a ORDER BY b.x"}) {
        // Only a is in the scope, so the result has two columns: 3 is one too many and b.x names
        // an absent table. The constructor stands outside the check, so the refusal has to come
        // from planning.
        PlannedSelect select(text, 1);
        EXPECT_THROW(select.plan(), EABSException) << text;
    }
}

} // namespace
} // namespace korvane::engine::sql::test
