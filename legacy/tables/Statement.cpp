/*
 * Turns the text of one UPDATE or INSERT into a Statement by recursive descent. The lexer holds a
 * single token of lookahead: the parser tests it, then takes it, which reads the next one. Quoting
 * and the conversion from UTF-8 to the code page are settled in the lexer, so the parser sees
 * finished text. Any mismatch throws at once and no partial statement is returned.
 */
#include "legacy/tables/Statement.h"

#include "legacy/tables/LegacyTableError.h"
#include "platform/os/CodePage.h"
#include "platform/os/Collation.h"

#include <cctype>

namespace korvane::legacy {

namespace {

struct Token {
    enum class Kind { Name, Text, Number, Symbol, End };
    Kind kind = Kind::End;
    std::string text;
};

[[noreturn]] void syntaxError(const std::string& what) {
    throw ELegacyTableError("TLegacyQuery.ExecSQL - " + what);
}

class Lexer {
public:
    // Keeps a reference to the text, which must outlive the lexer, and reads the first token so
    // that peek is valid from the start.
    explicit Lexer(const std::string& sql) : sql_(sql) { advance(); }
    const Token& peek() const { return current_; }
    Token take() {
        Token token = current_;
        advance();
        return token;
    }
    bool isKeyword(const char* word) const {
        return current_.kind == Token::Kind::Name &&
               compareTextIgnoringAsciiCase(current_.text, word) == 0;
    }
    void expectKeyword(const char* word) {
        if (!isKeyword(word)) {
            unexpected(std::string("expected ") + word);
        }
        advance();
    }
    bool takeSymbol(char symbol) {
        // Checking the kind first keeps a quoted ',' from passing for a separator.
        if (current_.kind == Token::Kind::Symbol && current_.text[0] == symbol) {
            advance();
            return true;
        }
        return false;
    }
    void expectSymbol(char symbol) {
        if (!takeSymbol(symbol)) {
            unexpected(std::string("expected ") + symbol);
        }
    }
    std::string name() {
        if (current_.kind != Token::Kind::Name) {
            unexpected("expected a name");
        }
        return take().text;
    }
    [[noreturn]] void unexpected(const std::string& expected) const {
        syntaxError(expected + (current_.kind == Token::Kind::End
                                    ? " at the end of the statement."
                                    : " near \"" + current_.text + "\"."));
    }

private:
    void advance() {
        // The cast matters here and below: the character tests of the C library are undefined for
        // negative values, which bytes above 127 become where char is signed.
        while (at_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[at_]))) {
            ++at_;
        }
        // Resets the kind to End, so running out of text needs no further work and repeated calls
        // keep giving End.
        current_ = {};
        if (at_ >= sql_.size()) {
            return;
        }
        const char c = sql_[at_];
        if (c == '\'') {
            current_.kind = Token::Kind::Text;
            current_.text = quotedText('\'', '\'');
        } else if (c == '"' || c == '[') {
            current_.kind = Token::Kind::Name;
            // A name in brackets or double quotes may hold spaces or punctuation that a bare name
            // cannot.
            current_.text = quotedText(c, c == '[' ? ']' : '"');
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
                   static_cast<unsigned char>(c) >= 0x80) {
            current_.kind = Token::Kind::Name;
            current_.text =
                run([](unsigned char ch) { return std::isalnum(ch) || ch == '_' || ch >= 0x80; });
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '-' || c == '+') && at_ + 1 < sql_.size() &&
                    std::isdigit(static_cast<unsigned char>(sql_[at_ + 1])))) {
            current_.kind = Token::Kind::Number;
            current_.text = sql_[at_++];
            current_.text += run([](unsigned char ch) { return std::isdigit(ch) || ch == '.'; });
        } else {
            current_.kind = Token::Kind::Symbol;
            current_.text = std::string(1, c);
            ++at_;
        }
        // Conversion waits until the token is cut out. In UTF-8 every byte of a multi-byte
        // character is 0x80 or above, so none can be mistaken for a closing quote. Numbers and
        // symbols are plain ASCII by now and need no conversion.
        if (current_.kind != Token::Kind::Number && current_.kind != Token::Kind::Symbol) {
            current_.text = utf8ToAnsi(current_.text);
        }
    }
    template <typename Predicate> std::string run(Predicate accepts) {
        const std::size_t start = at_;
        while (at_ < sql_.size() && accepts(static_cast<unsigned char>(sql_[at_]))) {
            ++at_;
        }
        return sql_.substr(start, at_ - start);
    }
    // Text between open and close; a doubled close character stands for itself.
    std::string quotedText(char open, char close) {
        std::string text;
        // Starts past the opening character. In 'it''s' the first quote of the pair adds one quote
        // and skips the second, giving it's; the last quote has no partner and ends the text.
        for (++at_; at_ < sql_.size(); ++at_) {
            if (sql_[at_] == close) {
                if (at_ + 1 < sql_.size() && sql_[at_ + 1] == close) {
                    text += close;
                    ++at_;
                    continue;
                }
                ++at_;
                return text;
            }
            text += sql_[at_];
        }
        syntaxError(std::string("unterminated ") + open + " in the statement.");
    }

    const std::string& sql_;
    std::size_t at_ = 0;
    Token current_;
};

// An unquoted NULL gives nullopt, while '' gives an empty string and 'NULL' the four letters, so
// the caller can tell them apart.
std::optional<std::string> value(Lexer& in) {
    if (in.isKeyword("NULL")) {
        in.take();
        return std::nullopt;
    }
    if (in.peek().kind != Token::Kind::Text && in.peek().kind != Token::Kind::Number) {
        in.unexpected("expected a value");
    }
    return in.take().text;
}

} // namespace

Statement parseStatement(const std::string& sql) {
    Lexer in(sql);
    Statement statement;
    if (in.isKeyword("UPDATE")) {
        in.take();
        statement.kind = Statement::Kind::Update;
        statement.table = in.name();
        in.expectKeyword("SET");
        // Fields and values grow in step, so equal indexes belong together: SET a = 1, b = NULL
        // gives fields a, b and values "1", nullopt.
        do {
            statement.fields.push_back(in.name());
            in.expectSymbol('=');
            statement.values.push_back(value(in));
        } while (in.takeSymbol(','));
    } else if (in.isKeyword("INSERT")) {
        in.take();
        statement.kind = Statement::Kind::Insert;
        in.expectKeyword("INTO");
        statement.table = in.name();
        if (in.takeSymbol('(')) {
            do {
                statement.fields.push_back(in.name());
            } while (in.takeSymbol(','));
            in.expectSymbol(')');
        }
        in.expectKeyword("VALUES");
        in.expectSymbol('(');
        do {
            statement.values.push_back(value(in));
        } while (in.takeSymbol(','));
        in.expectSymbol(')');
        // Without a field list there is nothing here to count the values against, as the parser
        // does not know the table.
        if (!statement.fields.empty() && statement.fields.size() != statement.values.size()) {
            syntaxError("the numbers of fields and values differ.");
        }
    } else {
        in.unexpected("expected UPDATE or INSERT");
    }
    in.takeSymbol(';');
    // One closing semicolon is allowed, but a second statement after it is refused.
    if (in.peek().kind != Token::Kind::End) {
        in.unexpected("expected the end of the statement");
    }
    return statement;
}

} // namespace korvane::legacy
