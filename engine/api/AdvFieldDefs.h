/*
 * Holds an ordered list of field definitions that callers fill with Add and read by position or by
 * iteration.
 */
#pragma once

#include "engine/storage/FieldTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::engine {

// An engine field definition as a caller edits it before restructuring a table.
struct TABSAdvFieldDef {
    std::string Name; // UTF-8
    TABSAdvancedFieldType DataType = TABSAdvancedFieldType::aftString;
    int Size = 0;
    bool Required = false;
};

class TABSAdvFieldDefs {
public:
    // The returned reference lasts only until the next Add or Clear, since the vector may move its
    // elements.
    TABSAdvFieldDef& Add(const std::string& name, TABSAdvancedFieldType dataType, int size = 0,
                         bool required = false) {
        defs_.push_back({name, dataType, size, required});
        return defs_.back();
    }
    void Clear() { defs_.clear(); }
    int Count() const { return static_cast<int>(defs_.size()); }
    const TABSAdvFieldDef& operator[](int index) const {
        // A negative index becomes a huge size_t, so at() throws std::out_of_range for it too.
        return defs_.at(static_cast<size_t>(index));
    }
    auto begin() const { return defs_.begin(); }
    auto end() const { return defs_.end(); }

private:
    std::vector<TABSAdvFieldDef> defs_;
};

} // namespace korvane::engine
