#pragma once

#include "engine/api/ABSTable.h"
#include "platform/db/FieldTypes.h"

#include <string>

namespace korvane {

// The Passwords table without persistent fields: whatever fields the stored table has,
// for upgrading a table from before categories.
class TOldPasswordMod {
public:
    TOldPasswordMod();

    engine::TABSTable ABSOldPasswordTbl;

    bool Exists() { return ABSOldPasswordTbl.Exists(); }
    void SetIndexFieldNames(const std::string& names) {
        ABSOldPasswordTbl.SetIndexFieldNames(names);
    }
    void Open() { ABSOldPasswordTbl.Open(); }
    void Close() { ABSOldPasswordTbl.Close(); }
    // Adds a field to the restructure definitions; only text fields can be added.
    void AddField(const std::string& name, db::TFieldType dataType, int size, bool required);
    // Rebuilds the table with the added fields, keeping its rows; raises on failure.
    void RestructureTable();
};

} // namespace korvane
