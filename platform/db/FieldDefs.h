#pragma once

#include "platform/db/FieldTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::db {

// The definition of one stored column: what a cursor reports and what default fields are
// made from.
struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    bool Required = false;
    int FieldNo = 0; // 1-based position in its list
};

// The ordered column definitions of a dataset. Names match without regard to case.
class TFieldDefs {
public:
    // Appends a definition; a name already present raises EDatabaseError.
    TFieldDef& Add(const std::string& name, TFieldType dataType, int size = 0,
                   bool required = false);
    void Clear() { defs_.clear(); }
    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& operator[](int index) const;
    // Position of the named definition, or -1.
    int IndexOf(std::string_view name) const;
    const TFieldDef* Find(std::string_view name) const;

private:
    std::vector<TFieldDef> defs_;
};

} // namespace korvane::db
