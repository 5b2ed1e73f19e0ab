#pragma once

#include "platform/db/OptionSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::db {

// Index options, by their bit in the option set.
enum class TIndexOption : uint8_t {
    ixPrimary = 0,
    ixUnique = 1,
    ixDescending = 2,
    ixCaseInsensitive = 3,
};

using TIndexOptions = OptionSet<TIndexOption>;

struct TIndexDef {
    std::string Name;
    std::string Fields; // field names separated by ";"
    TIndexOptions Options;
};

// A field list as written in index definitions and IndexFieldNames: names separated by ";"
// (a "," counts as ";"), blanks around names dropped, empty names skipped.
std::vector<std::string> splitFieldList(std::string_view fields);

// The index definitions of a table. Index and field names match without regard to case.
class TIndexDefs {
public:
    // Appends a definition; a name already present raises EDatabaseError.
    TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options);
    void Clear() { defs_.clear(); }
    int Count() const { return static_cast<int>(defs_.size()); }
    const TIndexDef& operator[](int index) const;
    const TIndexDef* Find(std::string_view name) const;
    // The named index; EDatabaseError when there is none.
    const TIndexDef& IndexByName(std::string_view name) const;
    // The first index whose leading fields are exactly the given ones, or null.
    const TIndexDef* FindIndexForFields(std::string_view fields) const;

private:
    std::vector<TIndexDef> defs_;
};

} // namespace korvane::db
