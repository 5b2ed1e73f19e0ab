#pragma once

// A real vault made through the data modules, and the sites and categories the tests put in.
#include "korvane/data/DataModules.h"
#include "platform/os/Secret.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::test {

struct SiteRow {
    std::string site, userName = "", password = "";
    std::optional<std::string> url = ""; // none: the field stays null
    std::string category = "00", note = "";
};

// A new vault at path under password, connected, with the program's tables set up.
inline void createVault(TDataModules& modules, const std::string& path,
                        const std::string& password) {
    modules.DataMod.SetDatabaseFileName(path);
    modules.DataMod.CreateDatabase();
    EXPECT_TRUE(modules.DataMod.ChangePassword(password));
    modules.DataMod.SetPassword(password);
    modules.DataMod.Open();
    modules.SetUpSchema();
}

// Adds the sites, opening the sites table where it is closed.
inline void addSites(TDataModules& modules, const std::vector<SiteRow>& sites) {
    TPasswordMod& passwords = modules.PasswordMod;
    if (!passwords.Active())
        passwords.Open();
    for (const SiteRow& row : sites) {
        passwords.Insert();
        passwords.SetSite(row.site);
        passwords.SetUserName(row.userName);
        passwords.SetPassword(SecretString(row.password));
        if (row.url)
            passwords.SetURL(*row.url);
        passwords.SetNote(row.note);
        passwords.SetCategory(row.category);
        passwords.Post();
    }
}

// Adds the categories (code, label).
inline void addCategories(TDataModules& modules,
                          const std::vector<std::pair<std::string, std::string>>& categories) {
    TCategoryTMod& table = modules.CategoryTMod;
    table.Open();
    for (const auto& [code, label] : categories) {
        table.Insert();
        table.SetCode(code);
        table.SetLabelTxt(label);
        table.Post();
    }
    table.Close();
}

// A vault at path under password holding the named sites, closed again.
inline void makeVault(TDataModules& modules, const std::string& path, const std::string& password,
                      const std::vector<std::string>& sites) {
    createVault(modules, path, password);
    std::vector<SiteRow> rows;
    rows.reserve(sites.size());
    for (const std::string& site : sites)
        rows.push_back({site});
    addSites(modules, rows);
    modules.DataMod.Close();
}

} // namespace korvane::test
