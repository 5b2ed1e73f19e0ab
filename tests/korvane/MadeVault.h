#pragma once

#include "korvane/data/DataModules.h"

#include <string>
#include <vector>

namespace korvane::test {

// A vault made at path through modules under password, holding sites (their other fields
// empty), and closed again.
inline void makeVault(TDataModules& modules, const std::string& path, const std::string& password,
                      const std::vector<std::string>& sites) {
    modules.DataMod.SetDatabaseFileName(path);
    modules.DataMod.SetPassword(password);
    modules.DataMod.CreateDatabase();
    modules.DataMod.Open();
    modules.SetUpSchema();
    modules.PasswordMod.Open();
    for (const std::string& site : sites) {
        modules.PasswordMod.Insert();
        modules.PasswordMod.SetSite(site);
        modules.PasswordMod.Post();
    }
    modules.DataMod.Close();
}

} // namespace korvane::test
