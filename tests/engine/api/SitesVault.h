#pragma once

#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "platform/db/Field.h"

#include <memory>
#include <string>

namespace korvane::engine::test {

// The database "Vault" at path under password, as the programs set it up.
inline void setUpVault(TABSDatabase& database, const std::string& path,
                       const std::string& password) {
    database.SetDatabaseName("Vault");
    database.SetDatabaseFileName(path);
    database.SetSilentMode(true);
    database.SetPassword(password);
}

// The vault's one table, "Sites", with its one field "Site".
inline std::unique_ptr<TABSTable> sitesTable() {
    auto table = std::make_unique<TABSTable>();
    table->SetDatabaseName("Vault");
    table->SetTableName("Sites");
    table->Fields().Add(std::make_unique<db::TStringField>("Site", 40));
    return table;
}

} // namespace korvane::engine::test
