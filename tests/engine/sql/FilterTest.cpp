/*
 * Parses filter texts, conditions without a SELECT around them, with parseFilter and compares the
 * printed tree with an expected string. One parameterized test walks the case table; two plain
 * tests cover blank text and the messages of refused texts. Nothing is shared between the cases,
 * so they can run in any order.
 */
#include "PrintSql.h"
#include "engine/errors/ABSException.h"
#include "engine/sql/AstPrinter.h"
#include "engine/sql/Parser.h"

#include <gtest/gtest.h>

namespace korvane::engine::sql::test {
namespace {

struct FilterCase {
    const char* text;
    // When true, a literal ending in '*' beside a comparison becomes a prefix: 'Ba*' gives (prefix
    // 'Ba'), and '*' alone gives the empty prefix. When false the star stays an ordinary
    // character. A literal inside a sum, as in Code + '*', keeps its star either way.
    bool partialCompare;
    const char* expected;
};

const FilterCase kFilters[] = {
    {"Label <> 'None'", true, "(<> Label 'None')"},
    {"Label = 'Ba*'", true, "(= Label (prefix 'Ba'))"},
    {"'Ba*' < [Label]", true, "(< (prefix 'Ba') Label)"},
    {"Label = 'Ba*'", false, "(= Label 'Ba*')"},
    {"Code >= '1' and (Label = 'B*' or Label = 'C*') and not Code = '00'", true,
     "(and (and (>= Code '1') (or (= Label (prefix 'B')) (= Label (prefix 'C')))) (not (= Code "
     "'00')))"},
    {"Label = '*'", true, "(= Label (prefix ''))"},
    {"Label = Code + '*'", true, "(= Label (+ Code '*'))"},
    {"Label is null", true, "(is-null Label)"},
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << caseLabel(c.text);
}

class Filters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filters, ParseWithTheWhereGrammar) {
    const FilterCase& c = GetParam();
    auto condition = parseFilter(c.text, c.partialCompare);
    ASSERT_TRUE(condition.has_value()) << c.text;
    EXPECT_EQ(toSExpression(*condition), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Sql, Filters, ::testing::ValuesIn(kFilters));

// No condition is returned for blanks, so a caller must test has_value before using the result.
TEST(FilterText, BlankFilterLetsEverythingThrough) {
    EXPECT_FALSE(parseFilter("  ", true).has_value());
}

TEST(FilterText, ErrorsNameTheirPlace) {
    struct {
        const char* text;
        const char* message;
    } const cases[] = {
        {"Label = 'None' Code", "SQL token expected, but 'Code' found at line 1, column 16 - "
                                "Native error: 30153"},
        {"Label = 'None'; Code = '1'", "SQL token expected, but 'Code' found at line 1, column "
                                       "17 - Native error: 30153"},
        {"Label =", "Unexpected end of SQL command found at line 1, column 8 - Native error: "
                    "30154"},
        {"Label = :x", "Value for parameter 'x' not found - Native error: 30358"},
    };
    // Columns count from one. "Label =" has seven characters, so its missing operand is reported
    // at column 8, just past the end.
    for (const auto& c : cases) {
        try {
            parseFilter(c.text, true);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const EABSException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
}

} // namespace
} // namespace korvane::engine::sql::test
