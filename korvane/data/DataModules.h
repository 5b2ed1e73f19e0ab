#pragma once

#include "korvane/data/AllSites.h"
#include "korvane/data/CatLabel.h"
#include "korvane/data/CategoryQ.h"
#include "korvane/data/CategoryT.h"
#include "korvane/data/Data.h"
#include "korvane/data/Export.h"
#include "korvane/data/OldPassword.h"
#include "korvane/data/Password.h"
#include "korvane/data/RunTime.h"

namespace korvane {

// The connection module and the data modules, made in the program's order and living for
// the whole run.
class TDataModules {
public:
    // fs: where the vault lies (the machine's file system but in tests).
    explicit TDataModules(FileSystem& fs = osFileSystem()) : DataMod(fs) {}

    TDataMod DataMod;
    TPasswordMod PasswordMod;
    TAllSitesMod AllSitesMod;
    TOldPasswordMod OldPasswordMod;
    TCategoryTMod CategoryTMod;
    TCategoryQMod CategoryQMod;
    TExportMod ExportMod;
    TRunTimeMod RunTimeMod;
    TCatLabelMod CatLabelMod;

    // Creates missing tables and indexes and upgrades older tables; runs after every
    // successful connect of the login.
    void SetUpSchema();

private:
    void upgradePasswordsTable();
    void createCategoriesTable();
    void execSQL(const std::string& statement);
};

} // namespace korvane
