/*
 * Keeps column definitions in order and finds them by a linear search that ignores ASCII case.
 */
#include "FieldDefs.h"

#include "platform/db/DatabaseError.h"
#include "platform/os/Collation.h"

namespace korvane::db {

// The returned reference points into the vector, so a later Add may invalidate it.
TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required) {
    if (IndexOf(name) >= 0)
        raiseDatabaseError(errors::kDuplicateFieldName, name);
    // Count() is read before the append, so the first definition gets FieldNo 1 while its index is
    // 0.
    defs_.push_back({name, dataType, size, required, Count() + 1});
    return defs_.back();
}

const TFieldDef& TFieldDefs::operator[](int index) const {
    if (index < 0 || index >= Count())
        raiseDatabaseError(errors::kFieldIndexOutOfBounds, std::to_string(index));
    return defs_[static_cast<size_t>(index)];
}

int TFieldDefs::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < defs_.size(); ++i)
        if (compareTextIgnoringAsciiCase(defs_[i].Name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
    int index = IndexOf(name);
    return index < 0 ? nullptr : &defs_[static_cast<size_t>(index)];
}

} // namespace korvane::db
