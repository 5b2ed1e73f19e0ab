#pragma once

#include "platform/db/FieldTypes.h"

#include <ostream>
#include <string>
#include <vector>

namespace korvane::kvsql {

// Prints a result: a line of column names, then a line per row. Tab-separated by default, a
// null as an empty field; as CSV, fields holding a comma, quote or line break are quoted with
// quotes doubled. Text is UTF-8.
class ResultPrinter {
public:
    ResultPrinter(std::ostream& out, bool csv) : out_(out), csv_(csv) {}

    void header(const std::vector<std::string>& names);
    void row(const db::RecordBuffer& values);

private:
    void field(const std::string& text, bool first);

    std::ostream& out_;
    bool csv_;
};

} // namespace korvane::kvsql
