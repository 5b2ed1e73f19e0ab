/*
 * Parses the statements of the programs with the parameter values they bind, and compares the
 * printed trees with the expected ones. One parameterized test passes each case to parseAndPrint;
 * no table is opened and nothing is executed. The texts keep their odd spacing and letter case on
 * purpose, so tidying them would remove what the cases check.
 */
#include "PrintSql.h"

#include <gtest/gtest.h>

namespace korvane::engine::sql::test {
namespace {

struct StatementCase {
    const char* what;
    // A std::string because one case joins its text from pieces at run time. There the quote runs
    // straight into the next word, '05'order, and the closing quote alone has to end the literal.
    std::string text;
    // Bound by name, so the order may differ from that of the markers: the category assignment
    // lists Site before Code.
    ParamList params;
    // A bound marker prints as (param name value), with the name spelled as in the text: :code
    // bound to the entry "Code" gives (param code '07').
    const char* expected;
};

// Every statement the two programs send, as they send it (multi-line texts joined with the
// line breaks of a list of lines), and the tree it must give.
const StatementCase kProgramStatements[] = {
    {"all sites, two lines",
     "Select * from Passwords\r\n  order by site\r\n",
     {},
     "(select (*) (from Passwords) (order-by site))"},
    {"export",
     "Select * from Passwords order by site",
     {},
     "(select (*) (from Passwords) (order-by site))"},
    {"category tab, no blank before order",
     std::string("Select * from Passwords where Category = '") + "05" + "'" + "order by site",
     {},
     "(select (*) (from Passwords) (where (= Category '05')) (order-by site))"},
    {"category deletion check",
     "Select * from passwords where Category = :Code",
     {{"Code", std::string("07")}},
     "(select (*) (from passwords) (where (= Category (param Code '07'))))"},
    {"lower-case parameter binds Code",
     "Select * from passwords where Category = :code",
     {{"Code", std::string("07")}},
     "(select (*) (from passwords) (where (= Category (param code '07'))))"},
    {"join by site",
     "Select p.Site, c.Label from Passwords p, Categories c where p.Category = c.code order by "
     "p.Site",
     {},
     "(select (p.Site c.Label) (from (Passwords p) (Categories c)) (where (= p.Category c.code)) "
     "(order-by p.Site))"},
    {"join by category, no blank after comma",
     "Select p.Site, c.Label from Passwords p, Categories c where p.Category = c.code order by "
     "c.Label,p.Site",
     {},
     "(select (p.Site c.Label) (from (Passwords p) (Categories c)) (where (= p.Category c.code)) "
     "(order-by c.Label p.Site))"},
    {"join, three lines",
     "Select p.Site, c.Label from Passwords p, Categories c\r\nwhere p.Category = c.code\r\norder "
     "by p.Site\r\n",
     {},
     "(select (p.Site c.Label) (from (Passwords p) (Categories c)) (where (= p.Category c.code)) "
     "(order-by p.Site))"},
    {"category list, two lines",
     "select Code, Label from Categories\r\norder by label\r\n",
     {},
     "(select (Code Label) (from Categories) (order-by label))"},
    {"largest category code",
     "select max(Code) from Categories",
     {},
     "(select ((max Code)) (from Categories))"},
    {"category assignment",
     "Update Passwords set Category = :Code where Site = :Site",
     {{"Site", std::string("Bank")}, {"Code", std::string("03")}},
     "(update Passwords (set (Category (param Code '03'))) (where (= Site (param Site 'Bank'))))"},
    {"upgrade",
     "Update Passwords set Category = '00'",
     {},
     "(update Passwords (set (Category '00')))"},
    {"reserved row",
     "Insert into Categories (Code, Label) values ('00', 'None')",
     {},
     "(insert Categories (Code Label) (values '00' 'None'))"},
};

// Prints the short description, so the runner's listing holds no line breaks from the SQL text.
void PrintTo(const StatementCase& c, std::ostream* os) {
    *os << c.what;
}

class ProgramStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(ProgramStatements, ParseToTheirTree) {
    const StatementCase& c = GetParam();
    // The message adds both the description and the text, since the listing shows the description
    // alone.
    EXPECT_EQ(parseAndPrint(c.text, c.params), c.expected) << c.what << ": " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Sql, ProgramStatements, ::testing::ValuesIn(kProgramStatements));

} // namespace
} // namespace korvane::engine::sql::test
