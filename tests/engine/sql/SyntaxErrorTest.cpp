/*
 * Feeds malformed SQL to parseSql and checks that the exception carries the right error code and
 * names the right place in the text. The kErrors table drives the first test, one run per row,
 * with an empty parameter list. The second test passes complete queries with too few parameter
 * values. In both, parsing without an exception counts as a failure.
 */
#include "PrintSql.h"
#include "engine/errors/ABSException.h"
#include "engine/sql/Parser.h"

#include <gtest/gtest.h>

namespace korvane::engine::sql::test {
namespace {

struct ErrorCase {
    std::string text;
    uint32_t code;
    // Lines and columns count from 1, and a column is a character, not a byte: after the two-byte
    // é the ')' row expects 38 although it is the 39th byte. A tab also counts as one column. When
    // a command ends early, the place is just after its last token, so the row ending in 'Site = '
    // expects column 9, not 10.
    const char* message;
};

// Builds the long operator chains for the nesting rows; a count of zero or less gives an empty
// string. With ' not' repeated after 21 characters, the k-th 'not' starts at column 4k + 19, so
// the expected 823 is the 201st. In the ' or a = 1' row, column 9020 is the 1000th 'or'.
std::string repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase. Without it a row would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << caseLabel(c.text);
}

// clang-format off
const ErrorCase kErrors[] = {
    {"", 30145, "Blank SQL command"},
    {"-- nothing but a comment\n;", 30145, "Blank SQL command"},
    {"Select * from", 30154, "Unexpected end of SQL command found at line 1, column 14"},
    {"Select * from Passwords where\r\n  Site = ", 30154,
     "Unexpected end of SQL command found at line 2, column 9"},
    {"Update Passwords set Category = '00; ", 30154,
     "Unexpected end of SQL command found at line 1, column 38"},
    {"create", 30154, "Unexpected end of SQL command found at line 1, column 7"},
    {"Select * from Passwords\norder site", 30153,
     "SQL token expected, but 'site' found at line 2, column 7"},
    {"Selec * from Passwords", 30153, "SQL token expected, but 'Selec' found at line 1, column 1"},
    {"/* a\n b */ Select *\n\tfrom where", 30153,
     "SQL token expected, but 'where' found at line 3, column 7"},
    {"Select * from T where Note = '\xC3\xA9' and )", 30153,
     "SQL token expected, but ')' found at line 1, column 38"},
    {"Update Passwords set Category = '00' Site = 'x'", 30153,
     "SQL token expected, but 'Site' found at line 1, column 38"},
    {"Insert into Categories (Code, Label) values ('00' 'None')", 30153,
     "SQL token expected, but 'None' found at line 1, column 51"},
    {"select * from T; selec x", 30153, "SQL token expected, but 'selec' found at line 1, column 18"},
    {"select * from T order by 0", 30153, "SQL token expected, but '0' found at line 1, column 26"},
    {"select * from T order by 4294967297", 30153,
     "SQL token expected, but '4294967297' found at line 1, column 26"},
    {"((select * from T)", 30154, "Unexpected end of SQL command found at line 1, column 19"},
    {"select * from T where a = = 1", 30153, "SQL token expected, but '=' found at line 1, column 27"},
    {"select * from T where a = 1 = 2", 30153,
     "SQL token expected, but '=' found at line 1, column 29"},
    {"select from T", 30153, "SQL token expected, but 'from' found at line 1, column 8"},
    {"create table T (a integer primary key, b integer primary key)", 30153,
     "SQL token expected, but 'primary' found at line 1, column 50"},
    {"create table T (a number)", 30153, "SQL token expected, but 'number' found at line 1, column 19"},
    {"alter table T add K integer primary key", 30153,
     "SQL token expected, but 'primary' found at line 1, column 29"},
    {"Create View v as select * from T", 30155,
     "Object type keyword expected, but 'View' found at line 1, column 8"},
    {"drop\n  sequence s", 30155, "Object type keyword expected, but 'sequence' found at line 2, column 3"},
    {"alter index I", 30155, "Object type keyword expected, but 'index' found at line 1, column 7"},
    {"select * from T where " + std::string(300, '(') + "a = 1" + std::string(300, ')'), 30156,
     "SQL expression nested too deeply at line 1, column 223"},
    {"select * from T where a = 1" + repeat(" or a = 1", 1200), 30156,
     "SQL expression nested too deeply at line 1, column 9020"},
    {"select * from T where" + repeat(" not", 300) + " a = 1", 30156,
     "SQL expression nested too deeply at line 1, column 823"},
    {"Select * from Passwords where Site = 12abc", 30062, "Invalid numeric symbol 'a' at line 1, column 40"},
    {"select * from T where a = 1.2.3", 30062, "Invalid numeric symbol '.' at line 1, column 30"},
    {"select * from T where a = 1e+x", 30062, "Invalid numeric symbol 'x' at line 1, column 30"},
};
// clang-format on

class SyntaxErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxErrors, NameTheirPlace) {
    const ErrorCase& c = GetParam();
    try {
        parseSql(c.text, {});
        FAIL() << "no error";
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), c.code);
        // Text() is expected without the native error suffix that the parameter test expects from
        // Message().
        EXPECT_EQ(e.Text(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Sql, SyntaxErrors, ::testing::ValuesIn(kErrors));

TEST(ParameterErrors, MissingValueNamesTheParameter) {
    // The first query looks its value up by name, and 'Site' does not satisfy ':Code'. In the
    // second the value named 'x' fills the first '?', so the error names the second one, 'Param2'.
    struct {
        const char* text;
        ParamList params;
        const char* message;
    } const cases[] = {
        {"Select * from passwords where Category = :Code",
         {{"Site", std::string("x")}},
         "Value for parameter 'Code' not found - Native error: 30358"},
        {"select * from T where a = ? and b = ?",
         {{"x", int64_t{1}}},
         "Value for parameter 'Param2' not found - Native error: 30358"},
    };
    for (const auto& c : cases) {
        try {
            parseSql(c.text, c.params);
            // ADD_FAILURE does not return, so the remaining cases still run; FAIL would end the
            // test here.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const EABSException& e) {
            EXPECT_EQ(e.NativeError(), 30358u);
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
}

} // namespace
} // namespace korvane::engine::sql::test
