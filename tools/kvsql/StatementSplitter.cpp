#include "tools/kvsql/StatementSplitter.h"

namespace korvane::kvsql {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The end of the first ";" outside quotes, brackets and comments, or npos while there is none.
std::size_t statementEnd(const std::string& text) {
    std::size_t i = 0;
    auto at = [&](std::size_t n) { return n < text.size() ? text[n] : '\0'; };
    while (i < text.size()) {
        char c = text[i];
        if (c == ';')
            return i + 1;
        if (c == '-' && at(i + 1) == '-') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r')
                ++i;
        } else if (c == '/' && at(i + 1) == '*') {
            std::size_t close = text.find("*/", i + 2);
            if (close == std::string::npos)
                return std::string::npos;
            i = close + 2;
        } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
            // A doubled quote reads as leaving and entering the string again, the same cut.
            char close = c == '[' ? ']' : c;
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::string::npos;
                if (close == '`' && text[i] == '\\')
                    ++i;
                else if (text[i] == close)
                    break;
            }
            ++i;
        } else {
            ++i;
        }
    }
    return std::string::npos;
}

} // namespace

void StatementSplitter::add(const std::string& text) {
    pending_ += text;
}

std::optional<InputStatement> StatementSplitter::next() {
    std::size_t start = 0;
    while (start < pending_.size() && isSpace(pending_[start]))
        ++start;
    std::size_t end = statementEnd(pending_);
    if (end == std::string::npos)
        return std::nullopt;
    advancePosition(start);
    end -= start;
    InputStatement statement{pending_.substr(0, end), line_, column_};
    advancePosition(end);
    return statement;
}

// Moves the position of the next statement past the first characters of the pending text,
// counting as the lexer does: CR LF, LF and a lone CR end a line, and the continuation
// bytes of a UTF-8 character take no column.
void StatementSplitter::advancePosition(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        char c = pending_[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= pending_.size() || pending_[i + 1] != '\n'))) {
            ++line_;
            column_ = 1;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column_;
        }
    }
    pending_.erase(0, count);
}

std::optional<InputStatement> StatementSplitter::rest() {
    if (empty())
        return std::nullopt;
    std::size_t start = 0;
    while (isSpace(pending_[start]))
        ++start;
    advancePosition(start);
    InputStatement statement{std::move(pending_), line_, column_};
    pending_.clear();
    return statement;
}

bool StatementSplitter::empty() const {
    for (char c : pending_)
        if (!isSpace(c))
            return false;
    return true;
}

} // namespace korvane::kvsql
