#pragma once

#include "engine/sql/Value.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::engine::sql {

enum TTokenType {
    tktNone,
    tktString,          // a bare word that is not a reserved word: a name
    tktQuotedString,    // '...' or "..."; text holds the content, doubled quotes folded
    tktBracketedString, // [...] or `...`: a name that may hold any character
    tktInt,
    tktFloat,
    tktReservedWord,
    tktParameter, // :name or ?; value holds the bound value
    tktLeftParenthesis,
    tktRightParenthesis,
    tktComma,
    tktDot,
    tktSymbol, // one of the other single characters: = < > + - * / | : ? and others
};

struct TToken {
    TTokenType type = tktNone;
    int reservedWord = -1; // number in the reserved-word list, -1 for other tokens
    std::string text;      // as written, except for quoted strings (content) and parameters (name)
    Value value;           // literal value of strings, numbers and bound parameters
    int line = 0;          // 1-based position of the first character
    int column = 0;
};

// The tokens of one command and a cursor over them, with the checks the parser uses. All
// failing checks raise the engine's syntax errors naming line and column.
class TSQLCommand {
public:
    std::vector<TToken> tokens;
    std::size_t cursor = 0;
    int endLine = 1; // where the command's text ends, for "unexpected end" errors
    int endColumn = 1;

    bool atEnd() const { return cursor >= tokens.size(); }
    // The token `ahead` places after the cursor, or nullptr past the end.
    const TToken* peek(std::size_t ahead = 0) const;

    bool isWord(const char* upperWord, std::size_t ahead = 0) const;
    bool acceptWord(const char* upperWord);
    void expectWord(const char* upperWord);

    // Single-character tokens: parentheses, comma, dot and the other symbols.
    bool isSymbol(char symbol, std::size_t ahead = 0) const;
    bool acceptSymbol(char symbol);
    void expectSymbol(char symbol);

    // A name is a bare word that is not reserved, or a bracketed or back-quoted name.
    bool isName(std::size_t ahead = 0) const;
    std::string expectName();

    // Raises "token expected" at the current token, or "unexpected end" past the last.
    [[noreturn]] void fail() const;
};

// The number of a word in the reserved-word list (compared without case), or -1.
int reservedWordNumber(std::string_view word);

} // namespace korvane::engine::sql
