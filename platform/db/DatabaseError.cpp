/*
 * Fills an argument into a message pattern and throws the result as an EDatabaseError.
 */
#include "DatabaseError.h"

namespace korvane::db {

std::string formatMessage(std::string_view pattern, std::string_view argument) {
    std::string text(pattern);
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        if (at + 1 < text.size() && (text[at + 1] == 's' || text[at + 1] == 'd')) {
            // Stopping after this replacement leaves a percent sign inside the argument as plain
            // text.
            text.replace(at, 2, argument);
            break;
        }
    }
    return text;
}

void raiseDatabaseError(std::string_view pattern, std::string_view argument) {
    throw EDatabaseError(formatMessage(pattern, argument));
}

} // namespace korvane::db
