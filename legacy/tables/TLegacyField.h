#pragma once

#include "legacy/tables/FieldTypes.h"

#include <string>

namespace korvane::legacy {

class TLegacyTable;

// One column of a table component, reading and writing the table's current record. Values
// are 8-bit code-page text underneath; AsString speaks UTF-8.
class TLegacyField {
public:
    TLegacyField(TLegacyTable& table, const TLegacyFieldDef& def, bool calculated)
        : table_(table), def_(def), calculated_(calculated) {}

    const std::string& FieldName() const { return def_.Name; }
    TLegacyFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    bool Required() const { return def_.Required; }
    bool Calculated() const { return calculated_; }
    const TLegacyFieldDef& Def() const { return def_; }

    bool IsNull() const;
    std::string AsAnsiString() const;
    void SetAsAnsiString(const std::string& text);
    std::string AsString() const;
    void SetAsString(const std::string& utf8);
    void Clear();

private:
    friend class TLegacyTable;
    void requireEditable() const;
    // What the field is bound to while the table is open.
    static constexpr int kUnbound = -2;
    static constexpr int kRowId = -1;

    TLegacyTable& table_;
    TLegacyFieldDef def_;
    bool calculated_;
    int stored_ = kUnbound; // stored field number, kRowId, or kUnbound
};

} // namespace korvane::legacy
