#pragma once

#include "legacy/tables/InnerFiles.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyQuery.h"
#include "legacy/tables/TLegacyTable.h"
#include "migrava/Conversion.h"
#include "migrava/CurrentDatabase.h"
#include "migrava/LegacyFileStore.h"
#include "platform/os/PrivateCopy.h"
#include "platform/os/Secret.h"

#include <exception>
#include <memory>
#include <string>

namespace korvane::migrava {

// The conversion module: reads a legacy file, creates the new database beside it under the
// same master password and copies every site and category, field by field by position, as
// text. The new file is built under another name and renamed into place only once it is
// whole and sound. The legacy file itself is only read; a file in an older layout is brought up to
// the last one in a private working copy, which the rows are then copied from.
class TDataMod : public TConversion {
public:
    // fs: where the legacy file, its working copy and the backup of a vault replaced lie;
    // current reaches the new database on the same file system.
    explicit TDataMod(std::unique_ptr<TCurrentDatabase> current, FileSystem& fs = osFileSystem());
    ~TDataMod() override;

    // Write: the new and the legacy file's paths from one path, by its extension. Read: the
    // new file's path without its extension, or empty.
    void SetDatabaseName(const std::string& path) override;
    std::string DatabaseName() const;
    void SetPassword(std::string_view password) override;
    void SetForceConversion(bool force) override { FForceConversion = force; }
    void SetSettingsFileName(const std::string& path) override { FSettingsFileName = path; }
    bool ForceConversion() const { return FForceConversion; }
    TDataModState State() const override { return FState; }
    const std::string& ABSDatabaseName() const { return FABSDatabaseName; }
    const std::string& LegacyDatabaseName() const { return FLegacyDatabaseName; }

    void Convert() override;

private:
    void DataModuleCreate();
    // False when the legacy file could not be opened.
    bool UpgradeLegacyFile();
    // Run on the open legacy file: whether its tables lack the last layout's column or
    // table. Notes whether it holds sites.
    bool NeedsUpgrade();
    void UpgradeInWorkingCopy();
    void AddMissingCategoryColumn();
    void CreateMissingCategories();
    void RunStatement(const std::string& sql);
    // Where the new database is built before it is put in place.
    std::string PartialDatabaseName() const;
    // Whether the existing new file holds both tables, and sites when there are any to
    // convert. Raises when it does not open with the password.
    bool HoldsCompleteVault();
    void CheckNewDatabase();
    // A checked copy of the vault about to be replaced, among the automatic backups beside
    // it. False when none could be made and the user chose not to go on without one.
    bool BackUpExistingVault();
    void SetAside();
    void CreateNewDatabase();
    void CopyRows();
    void CopyTable(legacy::TLegacyTable& from, TCurrentTable& to, int& copied, int total);
    void CopyRow(legacy::TLegacyTable& from, TCurrentTable& to);

    std::unique_ptr<TCurrentDatabase> ABSDatabase1;
    FileSystem& fs_;
    std::shared_ptr<TLegacyFileStore> legacyFiles_;
    // The upgraded copy of the legacy file during a Convert that needed one.
    std::unique_ptr<PrivateCopy> workingCopy_;
    legacy::TLegacyDatabase LegacyDatabase1;
    legacy::TLegacyTable LegacyPasswordTbl;
    legacy::TLegacyTable LegacyOldPasswordTbl;
    legacy::TLegacyTable LegacyCategoryTbl;
    legacy::TLegacyQuery RunTimeQry;

    std::string FABSDatabaseName;
    std::string FLegacyDatabaseName;
    std::string FSettingsFileName;
    bool FForceConversion = false;
    SecretString FPassword;
    TDataModState FState = dmsNormal;
    bool FLegacySitesFound = false;
    bool FLegacyFileFound = false;
};

} // namespace korvane::migrava
