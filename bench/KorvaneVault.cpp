/*
 * Builds a filled vault through Korvane's own data modules. The schema has to be set up before any
 * row goes in, and the site writer needs the database open already: it starts and commits the
 * transaction but opens and closes only the table.
 */
#include "bench/KorvaneVault.h"

namespace korvane::bench {

void writeSitesInOneTransaction(TDataModules& modules, const std::vector<SiteRow>& sites) {
    modules.DataMod.ABSDatabase.StartTransaction();
    TPasswordMod& table = modules.PasswordMod;
    table.Open();
    for (const SiteRow& row : sites) {
        table.Insert();
        table.SetSite(row.Site);
        table.SetUserName(row.UserName);
        table.SetNote(row.Note);
        table.SetURL(row.URL);
        table.SetPassword(SecretString(row.Password));
        table.SetCategory(row.Category);
        table.Post();
    }
    table.Close();
    modules.DataMod.ABSDatabase.Commit();
}

void makeKorvaneVault(TDataModules& modules, const std::string& path, const std::string& password,
                      const std::vector<SiteRow>& sites) {
    modules.DataMod.SetDatabaseFileName(path);
    modules.DataMod.CreateDatabase();
    modules.DataMod.ChangePassword(password);
    modules.DataMod.SetPassword(password);
    modules.DataMod.Open();
    modules.SetUpSchema();
    writeSitesInOneTransaction(modules, sites);
    TCategoryTMod& categories = modules.CategoryTMod;
    // The sites' transaction is committed by now, so these posts are not part of it.
    categories.Open();
    for (int code = 1; code <= 20; ++code) {
        categories.Insert();
        // Two digits with a leading zero: 7 gives '0' + 0 and '0' + 7, "07"; 20 gives "20".
        categories.SetCode(
            std::string{static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10)});
        categories.SetLabelTxt("Category " + std::to_string(code));
        categories.Post();
    }
    categories.Close();
}

} // namespace korvane::bench
