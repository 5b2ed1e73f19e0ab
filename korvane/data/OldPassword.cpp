/*
 * Upgrades a stored Passwords table in two steps: AddField collects definitions and
 * RestructureTable rebuilds the table with them, so fields must be added before the rebuild.
 */
#include "korvane/data/OldPassword.h"

#include "korvane/data/TableModule.h"
#include "platform/os/Exception.h"

namespace korvane {

TOldPasswordMod::TOldPasswordMod() {
    setUpTable(ABSOldPasswordTbl, "Passwords");
}

void TOldPasswordMod::AddField(const std::string& name, db::TFieldType dataType, int size,
                               bool required) {
    // Checked before the definitions are touched, so a refused type leaves them as they were.
    if (dataType != db::TFieldType::ftString)
        throw Exception("Unknown field type to translate!");
    ABSOldPasswordTbl.RestructureFieldDefs().Add(name, engine::TABSAdvancedFieldType::aftString,
                                                 size, required);
}

void TOldPasswordMod::RestructureTable() {
    // Receives the engine's account of the rebuild, used only for the error text.
    std::string log;
    // A failed rebuild must not look like an upgraded table.
    if (!ABSOldPasswordTbl.RestructureTable(log))
        throw Exception("Cannot restructure table Passwords: " + log);
}

} // namespace korvane
