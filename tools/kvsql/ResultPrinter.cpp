/*
 * Writes query results as tab-separated text or CSV; header and row both pass their values through
 * field, which handles separators and quoting.
 */
#include "tools/kvsql/ResultPrinter.h"

namespace korvane::kvsql {

void ResultPrinter::header(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        field(names[i], i == 0);
    out_ << '\n';
}

void ResultPrinter::row(const db::RecordBuffer& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        field(values[i].value_or(std::string()), i == 0);
    out_ << '\n';
}

void ResultPrinter::field(const std::string& text, bool first) {
    if (!first)
        out_ << (csv_ ? ',' : '\t');
    // Quoting applies to CSV alone: say "hi" is written as "say ""hi""", while a value without
    // special characters stays bare.
    if (!csv_ || text.find_first_of(",\"\r\n") == std::string::npos) {
        out_ << text;
        return;
    }
    out_ << '"';
    for (char c : text) {
        if (c == '"')
            out_ << '"';
        out_ << c;
    }
    out_ << '"';
}

} // namespace korvane::kvsql
