#pragma once

#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "platform/db/Field.h"

#include <memory>
#include <string>
#include <vector>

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

// Adds a row for each of sites to the open table, its other fields left null.
inline void addSites(TABSTable& table, const std::vector<std::string>& sites) {
    for (const std::string& site : sites) {
        table.Insert();
        table.FieldByName("Site").SetAsString(site);
        table.Post();
    }
}

// Adds site to the table "Sites" of the database by name, opened for it and closed again.
inline void addSite(const std::string& databaseName, const std::string& site) {
    TABSTable sites;
    sites.SetDatabaseName(databaseName);
    sites.SetTableName("Sites");
    sites.Open();
    addSites(sites, {site});
    sites.Close();
}

// The sites of the open table, in its order.
inline std::vector<std::string> sitesIn(TABSTable& table) {
    std::vector<std::string> sites;
    for (table.First(); !table.Eof(); table.Next())
        sites.push_back(table.FieldByName("Site").AsString());
    return sites;
}

enum class SiteIndex { None, Primary };

// Creates the vault at path on fs, its table holding sites; with SiteIndex::Primary the
// table has the primary index "Site_ndx" on them.
inline void createSitesVault(FileSystem& fs, const std::string& path, const std::string& password,
                             const std::vector<std::string>& sites,
                             SiteIndex index = SiteIndex::None) {
    TABSDatabase database(fs);
    setUpVault(database, path, password);
    database.CreateDatabase();
    auto table = sitesTable();
    table->CreateTable();
    if (index == SiteIndex::Primary)
        table->AddIndex("Site_ndx", "Site", db::TIndexOptions{db::TIndexOption::ixPrimary});
    table->Open();
    addSites(*table, sites);
}

} // namespace korvane::engine::test
