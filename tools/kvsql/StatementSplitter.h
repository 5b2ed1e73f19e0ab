#pragma once

#include <optional>
#include <string>

namespace korvane::kvsql {

// One statement of the input, with where it begins there (from 1), so that an error inside it
// can name its place in the script.
struct InputStatement {
    std::string text;
    int line = 1;
    int column = 1;
};

// Cuts the text read so far into statements at each ";" outside quotes, brackets and
// comments, the way the SQL lexer does, so that each statement can run as soon as it is
// complete instead of after the whole input.
class StatementSplitter {
public:
    // Adds text read from the input (whole lines, so that "--" and "/*" are never split).
    void add(const std::string& text);

    // The next complete statement, its ";" included, if one has been read.
    std::optional<InputStatement> next();

    // What is left at the end of the input (a last statement without ";"), if anything
    // besides white space.
    std::optional<InputStatement> rest();

    // True while nothing but white space waits after the last complete statement.
    bool empty() const;

private:
    void advancePosition(std::size_t count);

    std::string pending_;
    int line_ = 1;
    int column_ = 1;
};

} // namespace korvane::kvsql
