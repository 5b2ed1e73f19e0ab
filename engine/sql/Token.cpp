/*
 * Walks a cursor over the tokens of one command. The "is" checks look without moving, the "accept"
 * methods step past a token only when it matches, and the "expect" methods raise a syntax error
 * when it does not. All lookahead goes through peek, whose null result past the end counts as no
 * match.
 */
#include "engine/sql/Token.h"

#include "engine/sql/SqlError.h"
#include "platform/os/Collation.h"

namespace korvane::engine::sql {

const TToken* TSQLCommand::peek(std::size_t ahead) const {
    return cursor + ahead < tokens.size() ? &tokens[cursor + ahead] : nullptr;
}

bool TSQLCommand::isWord(const char* upperWord, std::size_t ahead) const {
    const TToken* token = peek(ahead);
    // The token type must match too, so a bracketed name or quoted string spelled like a keyword
    // is not taken for one.
    return token && token->type == tktReservedWord &&
           compareTextIgnoringAsciiCase(token->text, upperWord) == 0;
}

bool TSQLCommand::acceptWord(const char* upperWord) {
    if (!isWord(upperWord))
        return false;
    ++cursor;
    return true;
}

void TSQLCommand::expectWord(const char* upperWord) {
    if (!acceptWord(upperWord))
        fail();
}

bool TSQLCommand::isSymbol(char symbol, std::size_t ahead) const {
    const TToken* token = peek(ahead);
    if (!token)
        return false;
    switch (token->type) {
    case tktLeftParenthesis:
    case tktRightParenthesis:
    case tktComma:
    case tktDot:
    case tktSymbol:
        // The type test above keeps a quoted string such as ',' from passing for a comma.
        return token->text.size() == 1 && token->text[0] == symbol;
    default:
        return false;
    }
}

bool TSQLCommand::acceptSymbol(char symbol) {
    if (!isSymbol(symbol))
        return false;
    ++cursor;
    return true;
}

void TSQLCommand::expectSymbol(char symbol) {
    if (!acceptSymbol(symbol))
        fail();
}

bool TSQLCommand::isName(std::size_t ahead) const {
    const TToken* token = peek(ahead);
    return token && (token->type == tktString || token->type == tktBracketedString);
}

std::string TSQLCommand::expectName() {
    if (!isName())
        fail();
    return tokens[cursor++].text;
}

void TSQLCommand::fail() const {
    // This check must come first, since past the end there is no token to index or name.
    if (atEnd())
        throwUnexpectedEnd(endLine, endColumn);
    const TToken& token = tokens[cursor];
    throwTokenExpected(token.text, token.line, token.column);
}

} // namespace korvane::engine::sql
