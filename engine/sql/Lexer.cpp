#include "engine/sql/Lexer.h"

#include "engine/sql/SqlError.h"
#include "platform/os/Collation.h"

#include <charconv>
#include <limits>

namespace korvane::engine::sql {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Bytes of non-ASCII UTF-8 characters count as letters, so names may hold them.
bool isWordStart(char c) {
    return isLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool isWordChar(char c) {
    return isWordStart(c) || isDigit(c) || c == '$';
}
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// A UTF-8 continuation byte is 10xxxxxx.
constexpr unsigned char kUtf8LeadMask = 0xC0, kUtf8ContinuationLead = 0x80;

class Lexer {
public:
    // Without a parameter list, parameters are not bound but their names collected.
    Lexer(const std::string& text, const ParamList* params) : text_(text), params_(params) {}

    const std::vector<std::string>& parameterNames() const { return names_; }

    std::vector<TSQLCommand> run() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (isWhiteSpace(c)) {
                advance();
            } else if (c == '-' && peekAt(1) == '-') {
                while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r')
                    advance();
            } else if (c == '/' && peekAt(1) == '*') {
                skipBlockComment();
            } else if (c == ';') {
                endCommand();
                advance();
            } else {
                readToken();
            }
        }
        endCommand();
        return std::move(commands_);
    }

private:
    char peekAt(std::size_t ahead) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }

    // Moves past one byte, keeping line and column in characters: CR LF, LF and a lone CR
    // each end a line; the continuation bytes of a UTF-8 character take no column.
    void advance() {
        char c = text_[pos_++];
        if (c == '\n' || (c == '\r' && peekAt(0) != '\n')) {
            ++line_;
            column_ = 1;
        } else if (c != '\r' &&
                   (static_cast<unsigned char>(c) & kUtf8LeadMask) != kUtf8ContinuationLead) {
            ++column_;
        }
    }

    void skipBlockComment() {
        advance();
        advance();
        while (pos_ < text_.size() && !(text_[pos_] == '*' && peekAt(1) == '/'))
            advance();
        if (pos_ < text_.size()) {
            advance();
            advance();
        }
    }

    void endCommand() {
        if (!command_.tokens.empty())
            commands_.push_back(std::move(command_));
        command_ = TSQLCommand{};
    }

    void readToken() {
        TToken token;
        token.line = line_;
        token.column = column_;
        char c = text_[pos_];
        if (c == '\'' || c == '"') {
            token.type = tktQuotedString;
            token.text = readQuoted();
            token.value = token.text;
        } else if (c == '[' || c == '`') {
            token.type = tktBracketedString;
            token.text = readBracketed();
        } else if (isDigit(c)) {
            readNumber(token);
        } else if (isWordStart(c)) {
            token.text = readWord();
            token.reservedWord = reservedWordNumber(token.text);
            token.type = token.reservedWord >= 0 ? tktReservedWord : tktString;
        } else if (c == ':' && (isWordChar(peekAt(1)) || peekAt(1) == '\'' || peekAt(1) == '"' ||
                                peekAt(1) == '[' || peekAt(1) == '`')) {
            advance();
            char first = text_[pos_];
            token.text = first == '\'' || first == '"'  ? readQuoted()
                         : first == '[' || first == '`' ? readBracketed()
                                                        : readWord();
            token.type = tktParameter;
            token.value = bind(token.text, nullptr);
        } else if (c == '?') {
            advance();
            ++positionalCount_;
            token.type = tktParameter;
            token.text = "Param" + std::to_string(positionalCount_);
            token.value = bind(token.text, &positionalCount_);
        } else {
            advance();
            token.text = std::string(1, c);
            token.type = c == '('   ? tktLeftParenthesis
                         : c == ')' ? tktRightParenthesis
                         : c == ',' ? tktComma
                         : c == '.' ? tktDot
                                    : tktSymbol;
        }
        command_.tokens.push_back(std::move(token));
        command_.endLine = line_;
        command_.endColumn = column_;
    }

    // The next character of a quoted or bracketed text, which may not end before its close.
    char takeEnclosed() {
        if (pos_ >= text_.size())
            throwUnexpectedEnd(line_, column_);
        char c = text_[pos_];
        advance();
        return c;
    }

    // A string between single or double quotes; the quote written twice stands for one.
    std::string readQuoted() {
        char quote = text_[pos_];
        advance();
        std::string content;
        for (;;) {
            char c = takeEnclosed();
            if (c == quote) {
                if (peekAt(0) != quote)
                    return content;
                advance();
            }
            content += c;
        }
    }

    // A name in brackets, or in back quotes where a backslash takes the next character as is.
    std::string readBracketed() {
        char close = text_[pos_] == '[' ? ']' : '`';
        advance();
        std::string content;
        for (;;) {
            char c = takeEnclosed();
            if (c == close)
                return content;
            if (close == '`' && c == '\\' && pos_ < text_.size())
                c = takeEnclosed();
            content += c;
        }
    }

    std::string readWord() {
        std::size_t start = pos_;
        while (pos_ < text_.size() && isWordChar(text_[pos_]))
            advance();
        return text_.substr(start, pos_ - start);
    }

    void readDigits() {
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            advance();
    }

    // Digits, an optional fraction after ".", an optional exponent after "E" with its sign.
    // A letter or a second "." directly after the number is an error.
    void readNumber(TToken& token) {
        std::size_t start = pos_;
        bool isFloat = false;
        readDigits();
        if (peekAt(0) == '.') {
            isFloat = true;
            advance();
            readDigits();
        }
        if (peekAt(0) == 'E' || peekAt(0) == 'e') {
            isFloat = true;
            advance();
            if (peekAt(0) == '+' || peekAt(0) == '-')
                advance();
            if (!isDigit(peekAt(0)))
                throwInvalidNumericSymbol(pos_ < text_.size() ? std::string(1, text_[pos_]) : "E",
                                          line_, column_);
            readDigits();
        }
        if (isWordChar(peekAt(0)) || peekAt(0) == '.')
            throwInvalidNumericSymbol(std::string(1, text_[pos_]), line_, column_);
        token.text = text_.substr(start, pos_ - start);
        const char* first = token.text.data();
        const char* last = first + token.text.size();
        int64_t integer = 0;
        if (!isFloat && std::from_chars(first, last, integer).ec == std::errc{}) {
            token.type = tktInt;
            token.value = integer;
        } else {
            // Integers too large for 64 bits are read as floats; beyond the range of a double
            // a number is infinite, or zero when its exponent is negative.
            double real = 0;
            if (std::from_chars(first, last, real).ec == std::errc::result_out_of_range &&
                token.text.find("e-") == std::string::npos &&
                token.text.find("E-") == std::string::npos)
                real = std::numeric_limits<double>::infinity();
            token.type = tktFloat;
            token.value = real;
        }
    }

    // The value of a named parameter, or of the one at a 1-based position.
    Value bind(const std::string& name, const std::size_t* position) {
        if (!params_) {
            for (const std::string& known : names_)
                if (compareTextIgnoringAsciiCase(known, name) == 0)
                    return {};
            names_.push_back(name);
            return {};
        }
        if (position) {
            if (*position > params_->size())
                throwParameterNotFound(name);
            return (*params_)[*position - 1].value;
        }
        for (const Param& param : *params_)
            if (compareTextIgnoringAsciiCase(param.name, name) == 0)
                return param.value;
        throwParameterNotFound(name);
    }

    const std::string& text_;
    const ParamList* params_;
    std::vector<std::string> names_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    std::size_t positionalCount_ = 0;
    TSQLCommand command_;
    std::vector<TSQLCommand> commands_;
};

} // namespace

std::vector<TSQLCommand> tokenize(const std::string& text, const ParamList& params) {
    return Lexer(text, &params).run();
}

std::vector<std::string> parameterNames(const std::string& text) {
    Lexer lexer(text, nullptr);
    try {
        lexer.run();
    } catch (const EABSException&) {
        // A text that does not tokenise fails when it runs; its parameters up to the fault
        // are still listed.
    }
    return lexer.parameterNames();
}

} // namespace korvane::engine::sql
