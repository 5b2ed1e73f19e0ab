/*
 * Picks the fuzz entry by exact match on the target name and runs it once; an unknown name runs
 * nothing and returns false.
 */
#include "fuzz/FuzzEntries.h"

namespace korvane::fuzz {

bool runEntry(const std::string& target, const uint8_t* data, size_t size) {
    if (target == "database")
        fuzzDatabase(data, size);
    else if (target == "legacy")
        fuzzLegacy(data, size);
    else if (target == "sql")
        fuzzSql(data, size);
    else if (target == "settings")
        fuzzSettings(data, size);
    else
        return false;
    return true;
}

} // namespace korvane::fuzz
