#pragma once

#include "legacy/tables/InnerFiles.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyQuery.h"
#include "legacy/tables/TLegacyTable.h"
#include "migrava/Conversion.h"
#include "migrava/CurrentDatabase.h"

#include <memory>
#include <string>

namespace korvane::migrava {

// The conversion module: brings a legacy file up to the last legacy layout in place, creates
// the new database beside it under the same master password and copies every site and
// category, field by field by position, as text.
class TDataMod : public TConversion {
public:
    // legacyStore reaches the legacy container files (on disk unless a test says otherwise).
    explicit TDataMod(std::unique_ptr<TCurrentDatabase> current,
                      std::shared_ptr<legacy::ContainerStore> legacyStore = nullptr);
    ~TDataMod() override;

    // Write: the new and the legacy file's paths from one path, by its extension. Read: the
    // new file's path without its extension, or empty.
    void SetDatabaseName(const std::string& path) override;
    std::string DatabaseName() const;
    void SetPassword(const std::string& password) override;
    void SetForceConversion(bool force) override { FForceConversion = force; }
    bool ForceConversion() const { return FForceConversion; }
    TDataModState State() const override { return FState; }
    const std::string& ABSDatabaseName() const { return FABSDatabaseName; }
    const std::string& LegacyDatabaseName() const { return FLegacyDatabaseName; }

    void Convert() override;

private:
    void DataModuleCreate();
    // False when the legacy file could not be opened.
    bool UpgradeLegacyFile();
    void AddMissingCategoryColumn();
    void CreateMissingCategories();
    void RunStatement(const std::string& sql);
    void SetAside();
    void CreateNewDatabase();
    void CopyRows();
    void CopyTable(legacy::TLegacyTable& from, TCurrentTable& to, int& copied, int total);

    std::unique_ptr<TCurrentDatabase> ABSDatabase1;
    legacy::TLegacyDatabase LegacyDatabase1;
    legacy::TLegacyTable LegacyPasswordTbl;
    legacy::TLegacyTable LegacyOldPasswordTbl;
    legacy::TLegacyTable LegacyCategoryTbl;
    legacy::TLegacyQuery RunTimeQry;

    std::string FABSDatabaseName;
    std::string FLegacyDatabaseName;
    bool FForceConversion = false;
    std::string FPassword;
    TDataModState FState = dmsNormal;
    bool FLegacySitesFound = false;
};

} // namespace korvane::migrava
