/*
 * Keeps a table's index definitions and looks them up by name or by the fields they start with.
 * Field lists are stored as written and split again for each search by fields. Searches run in
 * order of addition, so the earliest match wins.
 */
#include "IndexDefs.h"

#include "platform/db/DatabaseError.h"
#include "platform/os/Collation.h"

namespace korvane::db {

std::vector<std::string> splitFieldList(std::string_view fields) {
    std::vector<std::string> names;
    size_t start = 0;
    // The bound includes size(), so text ending in a separator gives one last empty piece, which
    // is skipped. After the final piece start is size() + 1 and the loop ends.
    while (start <= fields.size()) {
        size_t end = fields.find_first_of(";,", start);
        if (end == std::string_view::npos)
            end = fields.size();
        std::string_view name = fields.substr(start, end - start);
        size_t first = name.find_first_not_of(' ');
        if (first != std::string_view::npos)
            names.emplace_back(name.substr(first, name.find_last_not_of(' ') - first + 1));
        start = end + 1;
    }
    return names;
}

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields,
                           TIndexOptions options) {
    if (Find(name))
        raiseDatabaseError(errors::kDuplicateIndexName, name);
    // The reference returned below points into the vector, so a later Add can invalidate it.
    defs_.push_back({name, fields, options});
    return defs_.back();
}

const TIndexDef& TIndexDefs::operator[](int index) const {
    if (index < 0 || index >= Count())
        raiseDatabaseError(errors::kFieldIndexOutOfBounds, std::to_string(index));
    return defs_[static_cast<size_t>(index)];
}

const TIndexDef* TIndexDefs::Find(std::string_view name) const {
    for (const TIndexDef& def : defs_)
        if (compareTextIgnoringAsciiCase(def.Name, name) == 0)
            return &def;
    return nullptr;
}

const TIndexDef& TIndexDefs::IndexByName(std::string_view name) const {
    const TIndexDef* def = Find(name);
    if (!def)
        raiseDatabaseError(errors::kIndexNotFound, name);
    return *def;
}

const TIndexDef* TIndexDefs::FindIndexForFields(std::string_view fields) const {
    std::vector<std::string> wanted = splitFieldList(fields);
    if (wanted.empty())
        return nullptr;
    for (const TIndexDef& def : defs_) {
        std::vector<std::string> own = splitFieldList(def.Fields);
        if (own.size() < wanted.size())
            continue;
        // Order counts: an index on "A;B;C" matches "a;b" but not "B". The length check above
        // keeps own[i] in range.
        bool leading = true;
        for (size_t i = 0; i < wanted.size() && leading; ++i)
            leading = compareTextIgnoringAsciiCase(own[i], wanted[i]) == 0;
        if (leading)
            return &def;
    }
    return nullptr;
}

} // namespace korvane::db
