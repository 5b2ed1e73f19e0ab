/*
 * Checks how SQL text is split into commands and tokens. Most cases go through dump, which turns
 * the result of tokenize into one line of text holding kind, text, value and position, so a single
 * string comparison covers them together. The remaining tests look at the reserved-word numbers,
 * at texts that yield no command, and at parameterNames, which lists the markers of a text without
 * needing values for them.
 */
#include "engine/sql/Lexer.h"

#include "engine/sql/AstPrinter.h"

#include <gtest/gtest.h>

namespace korvane::engine::sql::test {
namespace {

// Gives each token type a short label for dump. The punctuation types share "sym", as the token
// text already tells them apart.
const char* kindName(TTokenType type) {
    switch (type) {
    case tktString:
        return "word";
    case tktQuotedString:
        return "str";
    case tktBracketedString:
        return "name";
    case tktInt:
        return "int";
    case tktFloat:
        return "float";
    case tktReservedWord:
        return "kw";
    case tktParameter:
        return "param";
    case tktLeftParenthesis:
    case tktRightParenthesis:
    case tktComma:
    case tktDot:
    case tktSymbol:
        return "sym";
    case tktNone:
        break;
    }
    return "none";
}

// "kind:text@line:column" per token, with "=value" for numbers and parameters; commands
// separated by " | ".
std::string dump(const std::string& text, const ParamList& params = {}) {
    std::string out;
    for (const TSQLCommand& command : tokenize(text, params)) {
        if (!out.empty())
            out += " | ";
        // Built apart from out, so that blanks separate tokens within a command and " | " is
        // placed only between commands.
        std::string line;
        for (const TToken& token : command.tokens) {
            line += line.empty() ? "" : " ";
            line += std::string(kindName(token.type)) + ":" + token.text;
            // Only these three types have their value printed. It goes through toSExpression, so
            // the written form and the value stand side by side: 3e2 appears as float:3e2=300, and
            // a text parameter shows its quotes.
            if (token.type == tktInt || token.type == tktFloat || token.type == tktParameter)
                line += "=" + toSExpression(Expression{Constant{token.value}});
            line += "@" + std::to_string(token.line) + ":" + std::to_string(token.column);
        }
        out += line;
    }
    return out;
}

struct LexCase {
    const char* what;
    std::string text;
    // The order matters for "?" markers, which take values by place. Named markers look up their
    // name without regard to case. An entry with an empty value stands for null.
    ParamList params;
    const char* expected;
};

// Some expected values need counting. A "\r\n" pair is one line break, and breaks inside comments
// count too, so the c after the comment is at 3:6. The two-byte é takes one column, which puts the
// word after 'é' at column 5. An integer too large for 64 bits becomes a float, as
// 99999999999999999999 does. In "? = ? and :b = ?" the named marker uses up no place, so the last
// "?" is the third and gets 30.
const LexCase kLexCases[] = {
    {"names, keywords and positions",
     "Select p.Site\n  from [Pass words]",
     {},
     "kw:Select@1:1 word:p@1:8 sym:.@1:9 word:Site@1:10 kw:from@2:3 name:Pass words@2:8"},
    {"comments and every kind of line break",
     "a -- c\r\nb /* x\ny */ c\rd",
     {},
     "word:a@1:1 word:b@2:1 word:c@3:6 word:d@4:1"},
    {"columns count characters, not bytes",
     "'\xC3\xA9' \xC3\xA9t\xC3\xA9 x",
     {},
     "str:\xC3\xA9@1:1 word:\xC3\xA9t\xC3\xA9@1:5 word:x@1:9"},
    {"quote closes the token", "'05'order", {}, "str:05@1:1 kw:order@1:5"},
    {"quotes doubled, back quote escapes",
     "'it''s' \"say \"\"hi\"\"\" `a\\`b` [x]]",
     {},
     "str:it's@1:1 str:say \"hi\"@1:9 name:a`b@1:22 name:x@1:29 sym:]@1:32"},
    {"numbers",
     "1 2.5 3e2 4E+1 5.e-1 00 99999999999999999999",
     {},
     "int:1=1@1:1 float:2.5=2.5@1:3 float:3e2=300@1:7 float:4E+1=40@1:11 float:5.e-1=0.5@1:16 "
     "int:00=0@1:22 float:99999999999999999999=1e+20@1:25"},
    {"numbers beyond a double", "1e999 1e-999", {}, "float:1e999=inf@1:1 float:1e-999=0@1:7"},
    {"single-character tokens",
     "a<>b||c,(d)/e*?",
     {{"P", int64_t{1}}},
     "word:a@1:1 sym:<@1:2 sym:>@1:3 word:b@1:4 sym:|@1:5 sym:|@1:6 word:c@1:7 sym:,@1:8 "
     "sym:(@1:9 word:d@1:10 sym:)@1:11 sym:/@1:12 word:e@1:13 sym:*@1:14 param:Param1=1@1:15"},
    {"named parameters bind without case",
     ":code = :CODE and :[Odd Name] = :'q'",
     {{"Code", std::string("07")}, {"odd name", 2.5}, {"Q", true}},
     "param:code='07'@1:1 sym:=@1:7 param:CODE='07'@1:9 kw:and@1:15 param:Odd Name=2.5@1:19 "
     "sym:=@1:31 param:q=TRUE@1:33"},
    {"positional parameters take the n-th value",
     "? = ? and :b = ?",
     {{"a", int64_t{10}}, {"b", int64_t{20}}, {"c", int64_t{30}}},
     "param:Param1=10@1:1 sym:=@1:3 param:Param2=20@1:5 kw:and@1:7 param:b=20@1:11 sym:=@1:14 "
     "param:Param3=30@1:16"},
    {"untyped parameter is null",
     "x = :Empty",
     {{"Empty", {}}},
     "word:x@1:1 sym:=@1:3 param:Empty=NULL@1:5"},
    {"colon without a name", "a : b", {}, "word:a@1:1 sym::@1:3 word:b@1:5"},
    {"commands split at semicolons outside quotes and comments",
     "a;'b;c' -- d;e\n;;/* f; */g;",
     {},
     "word:a@1:1 | str:b;c@1:3 | word:g@2:11"},
};

void PrintTo(const LexCase& c, std::ostream* os) {
    *os << c.what;
}

class Lexer : public ::testing::TestWithParam<LexCase> {};

TEST_P(Lexer, Tokens) {
    const LexCase& c = GetParam();
    EXPECT_EQ(dump(c.text, c.params), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sql, Lexer, ::testing::ValuesIn(kLexCases));

// A reserved word has a number of zero or more, the same for each spelling of it, and other words
// have -1. The text of both kinds keeps its case, so names can be shown as the user typed them.
TEST(LexerWords, ReservedWordsIgnoreCaseAndNamesStayAsWritten) {
    auto commands = tokenize("SELECT select SeLeCt Label passwords", {});
    ASSERT_EQ(commands.size(), 1u);
    const auto& tokens = commands[0].tokens;
    EXPECT_GE(tokens[0].reservedWord, 0);
    EXPECT_EQ(tokens[1].reservedWord, tokens[0].reservedWord);
    EXPECT_EQ(tokens[2].reservedWord, tokens[0].reservedWord);
    EXPECT_EQ(tokens[2].text, "SeLeCt");
    EXPECT_EQ(tokens[3].type, tktString);
    EXPECT_EQ(tokens[3].reservedWord, -1);
    EXPECT_EQ(tokens[4].text, "passwords");
    EXPECT_NE(reservedWordNumber("from"), reservedWordNumber("where"));
}

// An unclosed comment runs to the end of the text, and empty commands between semicolons are
// dropped.
TEST(LexerWords, BlankTextsHaveNoCommands) {
    for (const char* text : {"", "  \r\n\t", "-- only a comment", "/* open comment", ";;;"})
        EXPECT_TRUE(tokenize(text, {}).empty()) << text;
}

// A name is listed once, in its first spelling, so :x and :X give "x". Each "?" gets the next
// ParamN, counting "?" markers only: with a named marker in between, the second one is still
// Param2. An unclosed quote raises no error here and hides the rest of the text.
TEST(ParameterNames, ListMarkersOutsideQuotesOnce) {
    struct {
        const char* text;
        std::vector<std::string> names;
    } const cases[] = {
        {"Update Passwords set Category = :Code where Site = :Site", {"Code", "Site"}},
        {"select * from T where a = :x or b = :X or c = ':y' -- :z\n", {"x"}},
        {"select * from T where a = ? and b = :[Odd Name] and c = ?",
         {"Param1", "Odd Name", "Param2"}},
        {"select * from T where a = :a and b = 'open", {"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parameterNames(c.text), c.names) << c.text;
}

} // namespace
} // namespace korvane::engine::sql::test
