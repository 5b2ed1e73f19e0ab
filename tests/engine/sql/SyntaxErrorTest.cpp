#include "engine/sql/Parser.h"
#include "engine/storage/ABSException.h"

#include <gtest/gtest.h>

namespace korvane::engine::sql::test {
namespace {

struct ErrorCase {
    std::string text;
    ParamList params;
    uint32_t code;
    const char* message;
};

const ErrorCase kErrors[] = {
    {"", {}, 30145, "Blank SQL command - Native error: 30145"},
    {"-- nothing but a comment\n;", {}, 30145, "Blank SQL command - Native error: 30145"},
    {"Select * from",
     {},
     30154,
     "Unexpected end of SQL command found at line 1, column 14 - Native error: 30154"},
    {"Select * from Passwords where\r\n  Site = ",
     {},
     30154,
     "Unexpected end of SQL command found at line 2, column 9 - Native error: 30154"},
    {"Update Passwords set Category = '00; ",
     {},
     30154,
     "Unexpected end of SQL command found at line 1, column 38 - Native error: 30154"},
    {"Select * from Passwords\norder site",
     {},
     30153,
     "SQL token expected, but 'site' found at line 2, column 7 - Native error: 30153"},
    {"Selec * from Passwords",
     {},
     30153,
     "SQL token expected, but 'Selec' found at line 1, column 1 - Native error: 30153"},
    {"/* a\n b */ Select *\n\tfrom where",
     {},
     30153,
     "SQL token expected, but 'where' found at line 3, column 7 - Native error: 30153"},
    {"Select * from T where Note = '\xC3\xA9' and )",
     {},
     30153,
     "SQL token expected, but ')' found at line 1, column 38 - Native error: 30153"},
    {"Update Passwords set Category = '00' Site = 'x'",
     {},
     30153,
     "SQL token expected, but 'Site' found at line 1, column 38 - Native error: 30153"},
    {"Insert into Categories (Code, Label) values ('00' 'None')",
     {},
     30153,
     "SQL token expected, but 'None' found at line 1, column 51 - Native error: 30153"},
    {"select * from T; selec x",
     {},
     30153,
     "SQL token expected, but 'selec' found at line 1, column 18 - Native error: 30153"},
    {"select * from T order by 0",
     {},
     30153,
     "SQL token expected, but '0' found at line 1, column 26 - Native error: 30153"},
    {"select * from T where a = = 1",
     {},
     30153,
     "SQL token expected, but '=' found at line 1, column 27 - Native error: 30153"},
    {"select from T",
     {},
     30153,
     "SQL token expected, but 'from' found at line 1, column 8 - Native error: 30153"},
    {"select * from T where a = 1 = 2",
     {},
     30153,
     "SQL token expected, but '=' found at line 1, column 29 - Native error: 30153"},
    {"create table T (a integer primary key, b integer primary key)",
     {},
     30153,
     "SQL token expected, but 'primary' found at line 1, column 50 - Native error: 30153"},
    {"create table T (a number)",
     {},
     30153,
     "SQL token expected, but 'number' found at line 1, column 19 - Native error: 30153"},
    {"Create View v as select * from T",
     {},
     30155,
     "Object type keyword expected, but 'View' found at line 1, column 8 - Native error: 30155"},
    {"drop\n  sequence s",
     {},
     30155,
     "Object type keyword expected, but 'sequence' found at line 2, column 3 - Native error: "
     "30155"},
    {"create",
     {},
     30154,
     "Unexpected end of SQL command found at line 1, column 7 - Native error: 30154"},
    {"Select * from Passwords where Site = 12abc",
     {},
     30062,
     "Invalid numeric symbol 'a' at line 1, column 40 - Native error: 30062"},
    {"select * from T where a = 1.2.3",
     {},
     30062,
     "Invalid numeric symbol '.' at line 1, column 30 - Native error: 30062"},
    {"select * from T where a = 1e+x",
     {},
     30062,
     "Invalid numeric symbol 'x' at line 1, column 30 - Native error: 30062"},
    {"Select * from passwords where Category = :Code",
     {{"Site", std::string("x")}},
     30358,
     "Value for parameter 'Code' not found - Native error: 30358"},
    {"select * from T where a = ? and b = ?",
     {{"x", int64_t{1}}},
     30358,
     "Value for parameter 'Param2' not found - Native error: 30358"},
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.text;
}

class SyntaxErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxErrors, NameTheirPlace) {
    const ErrorCase& c = GetParam();
    try {
        parseSql(c.text, c.params);
        FAIL() << "no error for: " << c.text;
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), c.code) << c.text;
        EXPECT_EQ(e.Message(), c.message) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Sql, SyntaxErrors, ::testing::ValuesIn(kErrors));

} // namespace
} // namespace korvane::engine::sql::test
