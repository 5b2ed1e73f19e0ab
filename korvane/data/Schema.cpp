// The schema set-up that runs after every successful login: missing tables and indexes,
// the reserved category, and the upgrade of a Passwords table from before categories.
#include "korvane/data/DataModules.h"

#include <exception>

namespace korvane {

namespace {
const db::TIndexOptions primary{db::TIndexOption::ixPrimary};
const db::TIndexOptions unique{db::TIndexOption::ixUnique};
} // namespace

void TDataModules::SetUpSchema() {
    if (!PasswordMod.Exists()) {
        PasswordMod.CreateTable();
        PasswordMod.AddIndex("Site_ndx", "Site", primary);
    }
    PasswordMod.SetIndexFieldNames("Site");
    try {
        PasswordMod.Open();
    } catch (const std::exception&) {
        // A table from before categories lacks the field "Category".
        upgradePasswordsTable();
    }

    if (CategoryTMod.Exists()) {
        CategoryTMod.AddIndex("Label_ndx", "Label", unique);
        CategoryTMod.SetIndexFieldNames("Label");
        CategoryTMod.SetFiltered(false);
        try {
            CategoryTMod.Open();
        } catch (const std::exception&) {
            // Labels that already repeat leave the table without Label_ndx; the login goes
            // on in the table's own order. Any other fault raises again here.
            CategoryTMod.SetIndexFieldNames("");
            CategoryTMod.Open();
        }
        CategoryTMod.Close();
    } else {
        createCategoriesTable();
    }
}

void TDataModules::upgradePasswordsTable() {
    if (!OldPasswordMod.Exists())
        return;
    OldPasswordMod.SetIndexFieldNames("Site");
    OldPasswordMod.Open();
    OldPasswordMod.Close();
    OldPasswordMod.AddField("Category", db::TFieldType::ftString, 2, false);
    OldPasswordMod.RestructureTable();

    execSQL("Update Passwords set Category = '00'");

    PasswordMod.Open();
    PasswordMod.Close();
}

void TDataModules::createCategoriesTable() {
    CategoryTMod.CreateTable();
    CategoryTMod.AddIndex("Code_ndx", "Code", unique);
    CategoryTMod.SetIndexFieldNames("Code");
    CategoryTMod.AddIndex("Label_ndx", "Label", unique);
    CategoryTMod.SetIndexFieldNames("Label");
    CategoryTMod.SetFiltered(false);
    CategoryTMod.Open();
    CategoryTMod.Close();
    if (!CategoryTMod.Exists())
        return;
    // The reserved category, only when the table is new.
    execSQL("Insert into Categories (Code, Label) values ('00', 'None')");
}

void TDataModules::execSQL(const std::string& statement) {
    RunTimeMod.SetSQLText(statement);
    RunTimeMod.ExecSQL();
    RunTimeMod.Close();
}

} // namespace korvane
