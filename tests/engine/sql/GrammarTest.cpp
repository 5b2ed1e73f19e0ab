/*
 * Feeds SQL texts to the parser and compares the resulting statements, printed as S-expressions,
 * with expected trees. The table kQueries serves two tests: one parses each text whole, the other
 * parses its prefixes to see that broken input fails with the engine's own exception. A further
 * test reads the select-list items directly, because the printed tree does not show how their
 * fields are filled. A new entry in the table is thus picked up by both table-driven tests.
 */
#include "PrintSql.h"
#include "engine/errors/ABSException.h"

#include <gtest/gtest.h>

namespace korvane::engine::sql::test {
namespace {

struct GrammarCase {
    const char* text;
    // Compared character for character with the printed statements, so blanks count. Several
    // statements are joined by "; ".
    const char* expected;
};

// The expected trees fix rules that are easy to break. AND binds tighter than OR, so "a = 1 or b =
// 2 and not c = 3" puts the AND inside the OR. Operators of one level group to the left. A sign
// before a number folds into the constant, so "- -1" gives 1 and "+-+2" gives -2, while a sign
// before a column stays as neg. Comparing with NULL by = or <> becomes is-null or is-not-null.
// Type synonyms share one name: char and varchar both print as string, bigint as largeint.
const GrammarCase kQueries[] = {
    // Texts around the statements.
    {"-- all sites\nSelect * from Passwords order by site",
     "(select (*) (from Passwords) (order-by site))"},
    {"/* header;\n comment */ SELECT * FROM Passwords -- trailing; not a split",
     "(select (*) (from Passwords))"},
    {"Update Passwords set Category = '00'; Insert into Categories (Code, Label) values ('00', "
     "'None');",
     "(update Passwords (set (Category '00'))); (insert Categories (Code Label) (values '00' "
     "'None'))"},
    {";; select * from T ;", "(select (*) (from T))"},
    {"insert into T (a) values ('x;y''z')", "(insert T (a) (values 'x;y''z'))"},
    {"select * from T where a = \"dq\"\"s\"", "(select (*) (from T) (where (= a 'dq\"s')))"},
    {"select * from T where Note = ':Code'", "(select (*) (from T) (where (= Note ':Code')))"},
    {"select [Order Date], `back\\`tick` from [My Table]",
     "(select ([Order Date] [back`tick]) (from [My Table]))"},
    // Select lists, aliases, ORDER BY forms.
    {"select t.*, a as x, b y, a + 1 AS z from T t",
     "(select (t.* (as a x) (as b y) (as (+ a 1) z)) (from (T t)))"},
    {"select count(*), min(a), sum(b), avg(c), upper(d) from T",
     "(select ((count *) (min a) (sum b) (avg c) (upper d)) (from T))"},
    {"select * from T as t order by 2 desc, t.a asc, b DESC",
     "(select (*) (from (T t)) (order-by (desc 2) t.a (desc b)))"},
    {"((select * from T order by a))", "(select (*) (from T) (order-by a))"},
    // Precedence: OR loosest, then AND, NOT, comparisons, + -, * /.
    {"select * from T where a = 1 or b = 2 and not c = 3",
     "(select (*) (from T) (where (or (= a 1) (and (= b 2) (not (= c 3))))))"},
    {"select * from T where (a = 1 or b = 2) and c <> 3",
     "(select (*) (from T) (where (and (or (= a 1) (= b 2)) (<> c 3))))"},
    {"select * from T where a + b * c >= (d - e) / -2",
     "(select (*) (from T) (where (>= (+ a (* b c)) (/ (- d e) -2))))"},
    {"select * from T where a<=1 and b>2 and c<3 and d!=4 and e< >5",
     "(select (*) (from T) (where (and (and (and (and (<= a 1) (> b 2)) (< c 3)) (<> d 4)) (<> e "
     "5))))"},
    {"select * from T where a is null or b is not null or c = null or d <> NULL",
     "(select (*) (from T) (where (or (or (or (is-null a) (is-not-null b)) (is-null c)) "
     "(is-not-null d))))"},
    {"select * from T where a like 'x%' and b not like 'y_' and c || 'z' = d",
     "(select (*) (from T) (where (and (and (like a 'x%') (not (like b 'y_'))) (= (|| c 'z') "
     "d))))"},
    {"select * from T where a = - -1 and b = -(-c) and d = +-+2",
     "(select (*) (from T) (where (and (and (= a 1) (= b (neg (neg c)))) (= d -2))))"},
    {"select * from T where a = 1.5 and b = 2E3 and c = 7e-1 and d = -a and e = true",
     "(select (*) (from T) (where (and (and (and (and (= a 1.5) (= b 2000)) (= c 0.7)) (= d (neg "
     "a))) (= e TRUE))))"},
    // Other statements.
    {"delete from Passwords where Site = 'x'", "(delete Passwords (where (= Site 'x')))"},
    {"DELETE FROM Passwords", "(delete Passwords)"},
    {"insert into T values (1, -2, NULL)", "(insert T (values 1 -2 NULL))"},
    {"update T set a = a + 1, b = 'x'", "(update T (set (a (+ a 1)) (b 'x')))"},
    {"create table Passwords (Site varchar(255) primary key, UserName string(40), "
     "Category char(2) not null, N integer null unique)",
     "(create-table Passwords (Site string(255)) (UserName string(40)) (Category string(2) "
     "not-null) (N integer unique) (primary-key Site))"},
    {"CREATE TABLE t (a SMALLINT, b INT, c LARGEINT, d BIGINT, e AUTOINC, f FLOAT, g DOUBLE "
     "PRECISION, h BOOLEAN, i DATE, j TIME, k TIMESTAMP, l MEMO, m BLOB, PRIMARY KEY (a, b))",
     "(create-table t (a smallint) (b integer) (c largeint) (d largeint) (e autoinc) (f double) "
     "(g double) (h boolean) (i date) (j time) (k datetime) (l memo) (m blob) (primary-key a "
     "b))"},
    {"create unique index Code_ndx on Categories (Code)",
     "(create-unique-index Code_ndx Categories Code)"},
    {"create index Both_ndx on T (a desc, b asc)", "(create-index Both_ndx T (desc a) b)"},
    {"alter table Passwords add Category char(2), drop column Note, add column N integer not null",
     "(alter-table Passwords (add (Category string(2))) (drop Note) (add (N integer not-null)))"},
    {"drop table Passwords", "(drop-table Passwords)"},
    {"drop index Categories.Label_ndx; drop index Code_ndx on Categories",
     "(drop-index Categories.Label_ndx); (drop-index Categories.Code_ndx)"},
    {"rename table A to B; rename C to D", "(rename-table A B); (rename-table C D)"},
    {"truncate table A; truncate B", "(truncate-table A); (truncate-table B)"},
    {"start transaction; commit; rollback work; COMMIT WORK",
     "(start-transaction); (commit); (rollback); (commit)"},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of GrammarCase. Without it the runner would print the raw bytes of the struct as the parameter.
void PrintTo(const GrammarCase& c, std::ostream* os) {
    *os << caseLabel(c.text);
}

class Grammar : public ::testing::TestWithParam<GrammarCase> {};

// The text is repeated in the failure message because the test name holds only a shortened and
// altered form of it.
TEST_P(Grammar, ParsesToTree) {
    EXPECT_EQ(parseAndPrint(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Sql, Grammar, ::testing::ValuesIn(kQueries));

// The select-list item carries what the executor names result columns by.
TEST(SelectList, ItemsSayWhetherTheyAreColumns) {
    auto statements = parseSql("select p.Site, Label as L, max(Code) from Categories", {});
    // std::get throws if the first statement is not a select, and at(0) throws if there is none,
    // so a wrong parse fails the test here instead of reading a wrong object.
    const auto& items = std::get<TABSSQLSelect>(statements.at(0)).selectList;
    // Has to stop the test on failure, since the lines below index three items.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].tableName, "p");
    EXPECT_EQ(items[0].fieldName, "Site");
    EXPECT_FALSE(items[0].isExpression);
    EXPECT_EQ(items[1].fieldName, "Label");
    EXPECT_EQ(items[1].pseudonym, "L");
    // An aggregate has no column of its own, so it is marked as an expression and its fieldName
    // stays empty. A column with an alias, like Label as L, keeps its fieldName next to the
    // pseudonym.
    EXPECT_TRUE(items[2].isExpression);
    EXPECT_TRUE(items[2].fieldName.empty());
}

// Every cut of a text ends in a statement or in the engine's error, never in another failure.
TEST(TruncatedTexts, ParseOrRaiseTheEngineError) {
    for (const GrammarCase& c : kQueries) {
        const std::string text = c.text;
        // The bound is inclusive, so both the empty text and the whole text are tried: the 21
        // characters of "DELETE FROM Passwords" give 22 parses. Some cuts, such as "DELETE FROM
        // P", are still full statements, which is why a parse without an error is accepted as
        // well.
        for (std::size_t length = 0; length <= text.size(); ++length) {
            try {
                parseSql(text.substr(0, length), {});
            } catch (const EABSException&) {
            } catch (const std::exception& e) {
                // Reached by standard exceptions that are not EABSException, for example an
                // out-of-range access on a missing token. The failure is recorded and the loop
                // goes on, so one run lists each failing cut.
                ADD_FAILURE() << e.what() << " for: " << text.substr(0, length);
            }
        }
    }
}

} // namespace
} // namespace korvane::engine::sql::test
