#pragma once

#include "korvane/data/CategoryT.h"
#include "korvane/data/Connection.h"
#include "korvane/data/Data.h"
#include "korvane/data/OldPassword.h"
#include "korvane/data/Password.h"

namespace korvane {

// The connection module and the data modules, made in the program's order and living for
// the whole run; the main window reaches the session through it.
class TDataModules : public Connection {
public:
    TDataMod DataMod;
    TPasswordMod PasswordMod;
    TOldPasswordMod OldPasswordMod;
    TCategoryTMod CategoryTMod;

    bool Connected() const override { return DataMod.Connected(); }
    std::string DatabaseFileName() const override { return DataMod.DatabaseFileName(); }
    void SetDatabaseFileName(const std::string& name) override {
        DataMod.SetDatabaseFileName(name);
    }
    bool Exists() const override { return DataMod.Exists(); }
    void SetPassword(const std::string& password) override { DataMod.SetPassword(password); }
    void CreateDatabase() override { DataMod.CreateDatabase(); }
    bool ChangePassword(const std::string& newPassword) override {
        return DataMod.ChangePassword(newPassword);
    }
    void Open() override { DataMod.Open(); }
    void Close() override { DataMod.Close(); }
    void SetUpSchema() override;

private:
    void upgradePasswordsTable();
    void createCategoriesTable();
};

} // namespace korvane
