#include "migrava/Data.h"

#include "engine/api/DatabaseCheck.h"
#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/IndexFile.h"
#include "platform/os/AutomaticBackups.h"
#include "platform/os/CodePage.h"
#include "platform/os/Exception.h"
#include "platform/os/FileReplace.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"
#include "platform/ui/UiServices.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace korvane::migrava {

namespace {

using enum legacy::TLegacyFieldType;

// Every component of the module finds its database by this name in the session "Default".
constexpr const char* kDatabaseName = "Data";

std::string withoutExtension(const std::string& path) {
    return std::filesystem::path(path).replace_extension().string();
}

// "_.abs" makes Data.abs into Data_.abs.
std::string withExtension(const std::string& path, const std::string& extension) {
    return withoutExtension(path) + extension;
}

void bind(legacy::TLegacyTable& table, const std::string& tableName) {
    table.SetDatabaseName(kDatabaseName);
    table.SetTableName(tableName);
    table.SetAutoIndexes(false);
    table.SetCacheEnabled(true);
}

// Closes a database when a step ends, also on error.
template <class Database> class ClosedAtEnd {
public:
    explicit ClosedAtEnd(Database& database) : database_(database) {}
    ~ClosedAtEnd() {
        try {
            database_.Close();
        } catch (const std::exception&) {
            // The step's own error, if any, is the one to report.
        }
    }
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

private:
    Database& database_;
};

QString messageOf(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    return QString::fromStdString(own ? own->Message() : std::string(error.what()));
}

} // namespace

TDataMod::TDataMod(std::unique_ptr<TCurrentDatabase> current, FileSystem& fs)
    : ABSDatabase1(std::move(current)), fs_(fs),
      legacyFiles_(std::make_shared<TLegacyFileStore>(fs)), LegacyDatabase1(legacyFiles_) {
    LegacyDatabase1.SetDatabaseName(kDatabaseName);
    LegacyDatabase1.SetInMemory(false);

    // The last legacy layout; the copy pairs these fields by position with the new table's.
    bind(LegacyPasswordTbl, "Passwords");
    LegacyPasswordTbl.AddField({"Site", ftString, 255});
    LegacyPasswordTbl.AddField({"UserName", ftString, 40});
    LegacyPasswordTbl.AddField({"Note", ftString, 255});
    LegacyPasswordTbl.AddField({"URL", ftString, 255});
    LegacyPasswordTbl.AddField({"Password", ftString, 40});
    LegacyPasswordTbl.AddField({"Category", ftString, 2});

    // The older layout, without Category.
    bind(LegacyOldPasswordTbl, "Passwords");
    LegacyOldPasswordTbl.AddField({"Site", ftString, 255});
    LegacyOldPasswordTbl.AddField({"UserName", ftString, 40});
    LegacyOldPasswordTbl.AddField({"Note", ftString, 255});
    LegacyOldPasswordTbl.AddField({"URL", ftString, 255});
    LegacyOldPasswordTbl.AddCalculatedField({"PasswordDisplay", ftString, 16});
    LegacyOldPasswordTbl.AddField({"Password", ftString, 40});

    bind(LegacyCategoryTbl, "Categories");
    LegacyCategoryTbl.AddField({"Label", ftString, 25});
    LegacyCategoryTbl.AddField({"Code", ftString, 2});

    RunTimeQry.SetDatabaseName(kDatabaseName);
    DataModuleCreate();
}

TDataMod::~TDataMod() = default;

void TDataMod::DataModuleCreate() {
    FABSDatabaseName.clear();
    FLegacyDatabaseName.clear();
    FPassword.clear();
    FForceConversion = false;
    FState = dmsNormal;
}

void TDataMod::SetDatabaseName(const std::string& path) {
    FABSDatabaseName = withExtension(path, ".abs");
    FLegacyDatabaseName = withExtension(path, ".edb");
}

std::string TDataMod::DatabaseName() const {
    if (FABSDatabaseName.empty()) {
        return {};
    }
    return withoutExtension(FABSDatabaseName);
}

void TDataMod::SetPassword(std::string_view password) {
    FPassword = SecretString(password);
}

void TDataMod::Convert() {
    FState = dmsNormal;
    FLegacySitesFound = false;
    FLegacyFileFound = false;
    // The working copy goes however the conversion ends, once the legacy file is closed; a
    // copy that cannot be removed is readable by this user only.
    const auto removeWorkingCopy = atScopeExit([this] {
        try {
            if (workingCopy_)
                workingCopy_->remove();
        } catch (const std::exception&) {
        }
        workingCopy_.reset();
    });
    // The legacy component keeps the password for the copy's second open; not beyond.
    struct ForgetLegacyFile {
        TDataMod& mod;
        ~ForgetLegacyFile() {
            mod.LegacyDatabase1.SetPassword("");
            try {
                mod.LegacyDatabase1.Close();
            } catch (const std::exception&) {
                // Closing a file only read from; the outcome is already set.
            }
            mod.legacyFiles_->SetWritableFile("");
        }
    } forget{*this};
    try {
        if (!UpgradeLegacyFile()) {
            FState = dmsBadPassword;
            return;
        }
        ABSDatabase1->SetPassword(FPassword.view());
        // What a run killed midway left behind is no vault.
        ABSDatabase1->SetFileName(PartialDatabaseName());
        ABSDatabase1->Delete();
        ABSDatabase1->SetFileName(FABSDatabaseName);
        const bool replacing = ABSDatabase1->Exists();
        if (replacing) {
            bool complete = false;
            try {
                complete = HoldsCompleteVault();
            } catch (const std::exception&) {
                FState = dmsBadPassword;
                ui::services().showError("Invalid Password!");
                return;
            }
            if (complete && !FForceConversion) {
                FState = dmsAlreadyConverted;
                ui::services().showInformation("Database has already been converted.");
                return;
            }
        }
        if (FLegacyFileFound && !FLegacySitesFound)
            throw Exception("The old data file has no table \"Passwords\": it may be damaged. "
                            "Nothing was converted.");
        if (replacing && !BackUpExistingVault()) {
            FState = dmsSysError;
            return;
        }
        // Built under another name and put in place only whole and checked, so that no
        // run cut short leaves a vault that looks converted.
        ABSDatabase1->SetFileName(PartialDatabaseName());
        try {
            CreateNewDatabase();
            if (FLegacySitesFound) {
                CopyRows();
            }
            CheckNewDatabase();
        } catch (const std::exception&) {
            try {
                ABSDatabase1->Close();
                ABSDatabase1->Delete();
            } catch (const std::exception&) {
                // The next run removes it; the first error is the one to report.
            }
            throw;
        }
        if (replacing) {
            SetAside();
        }
        ABSDatabase1->RenameTo(FABSDatabaseName);
        FState = dmsNormal;
    } catch (const std::exception& error) {
        FState = dmsSysError;
        try {
            LegacyDatabase1.Close();
        } catch (const std::exception&) {
            // The first error is the one the user sees.
        }
        ui::services().showError(messageOf(error));
    }
}

bool TDataMod::UpgradeLegacyFile() {
    if (LegacyDatabase1.Connected()) {
        LegacyDatabase1.Close();
    }
    // Paths stay UTF-8: the file system takes them as they are.
    LegacyDatabase1.SetDatabaseFileName(FLegacyDatabaseName);
    FLegacyFileFound = LegacyDatabase1.Exists();
    if (!FLegacyFileFound) {
        return true;
    }
    try {
        // A password the code page cannot hold opens nothing: it is a wrong one.
        LegacyDatabase1.SetPassword(SecretString(utf8ToAnsi(FPassword.view())));
        LegacyDatabase1.Open();
    } catch (const std::exception&) {
        return false;
    }
    const bool needsUpgrade = NeedsUpgrade();
    LegacyDatabase1.Close();
    if (needsUpgrade) {
        UpgradeInWorkingCopy();
    }
    return true;
}

bool TDataMod::NeedsUpgrade() {
    LegacyPasswordTbl.SetIndexFieldNames("Site");
    if (!LegacyPasswordTbl.Exists()) {
        return false;
    }
    FLegacySitesFound = true;
    try {
        LegacyPasswordTbl.Open();
        LegacyPasswordTbl.Close();
        if (!LegacyCategoryTbl.Exists()) {
            return true;
        }
        LegacyCategoryTbl.SetIndexFieldNames("Code");
        LegacyCategoryTbl.Open();
        LegacyCategoryTbl.Close();
    } catch (const std::exception&) {
        // Whatever a read-only open refuses, the upgrade below may mend; if it cannot, its
        // own error is the one reported.
        return true;
    }
    return false;
}

void TDataMod::UpgradeInWorkingCopy() {
    // The user's file keeps its bytes; the copy is read from from now on.
    workingCopy_ = std::make_unique<PrivateCopy>(FLegacyDatabaseName, fs_);
    legacyFiles_->SetWritableFile(workingCopy_->path());
    LegacyDatabase1.SetDatabaseFileName(workingCopy_->path());
    LegacyDatabase1.Open();
    ClosedAtEnd closeLegacy(LegacyDatabase1);
    LegacyPasswordTbl.SetIndexFieldNames("Site");
    try {
        LegacyPasswordTbl.Open();
    } catch (const std::exception&) {
        if (LegacyPasswordTbl.Exists()) {
            AddMissingCategoryColumn();
        }
    }
    CreateMissingCategories();
    LegacyCategoryTbl.SetIndexFieldNames("Code");
    LegacyCategoryTbl.Open();
    LegacyCategoryTbl.Close();
}

void TDataMod::AddMissingCategoryColumn() {
    LegacyOldPasswordTbl.SetIndexFieldNames("Site");
    LegacyOldPasswordTbl.Open();
    LegacyOldPasswordTbl.Close();
    LegacyOldPasswordTbl.RestructureFieldDefs().push_back({"Category", ftString, 2, false});
    LegacyOldPasswordTbl.RestructureTable();
    RunStatement("Update Passwords set Category = '00'");
    LegacyPasswordTbl.Open();
    LegacyPasswordTbl.Close();
}

void TDataMod::CreateMissingCategories() {
    if (LegacyCategoryTbl.Exists()) {
        return;
    }
    LegacyCategoryTbl.CreateTable();
    LegacyCategoryTbl.AddIndex("Code_ndx", "Code", legacy::ixPrimary);
    LegacyCategoryTbl.SetIndexFieldNames("Code");
    LegacyCategoryTbl.Open();
    LegacyCategoryTbl.Close();
    if (LegacyCategoryTbl.Exists()) {
        RunStatement("Insert into Categories (Code, Label) values ('00', 'None')");
    }
}

void TDataMod::RunStatement(const std::string& sql) {
    RunTimeQry.SetSQL(sql);
    RunTimeQry.ExecSQL();
    RunTimeQry.Close();
}

std::string TDataMod::PartialDatabaseName() const {
    return FABSDatabaseName + ".converting";
}

bool TDataMod::HoldsCompleteVault() {
    // Opening with the password is the test of the password; what the open file lacks
    // only makes it incomplete.
    ABSDatabase1->Open();
    ClosedAtEnd closeCurrent(*ABSDatabase1);
    try {
        if (!ABSDatabase1->TableExists("Passwords") || !ABSDatabase1->TableExists("Categories"))
            return false;
        if (!FLegacySitesFound)
            return true;
        // Sites to convert and none in the vault: a conversion that never finished.
        TCurrentTable& passwords = ABSDatabase1->PasswordTbl();
        passwords.Open();
        const bool hasSites = passwords.RecordCount() > 0;
        passwords.Close();
        return hasSites;
    } catch (const std::exception&) {
        return false;
    }
}

void TDataMod::CheckNewDatabase() {
    ABSDatabase1->Open();
    ClosedAtEnd closeCurrent(*ABSDatabase1);
    const std::vector<std::string> problems = ABSDatabase1->Check();
    if (!problems.empty())
        throw Exception("The new database did not pass its check: " + problems.front());
}

bool TDataMod::BackUpExistingVault() {
    // The vault opened under the conversion's password, so its copy is checked under it.
    AutomaticBackups backups(
        FABSDatabaseName, FSettingsFileName,
        [this](const std::string& copy) {
            return engine::CheckDatabaseFile(copy, FPassword.view(), fs_);
        },
        std::chrono::system_clock::now, fs_);
    try {
        backups.make("before conversion");
        return true;
    } catch (const EBackupFailed& error) {
        return ui::services().confirm(QString::fromStdString(error.Message()) +
                                      "\n\nGo on with the conversion without a backup?");
    }
}

void TDataMod::SetAside() {
    // Copied, not moved: the vault keeps its name until the new one replaces it in one
    // rename, so a run cut anywhere leaves a whole vault under that name. Failures here are
    // not reported: the backup taken before converting holds the vault too.
    const std::string partial = PartialDatabaseName();
    ABSDatabase1->SetFileName(FABSDatabaseName);
    try {
        ABSDatabase1->CopyTo(withExtension(FABSDatabaseName, "_.abs"));
    } catch (const std::exception&) {
    }
    ABSDatabase1->SetFileName(partial);
}

void TDataMod::CreateNewDatabase() {
    ABSDatabase1->CreateDatabase();
    ABSDatabase1->ChangePassword(FPassword.view());
    ABSDatabase1->Open();
    ClosedAtEnd closeCurrent(*ABSDatabase1);

    TCurrentTable& passwords = ABSDatabase1->PasswordTbl();
    passwords.CreateTable();
    try {
        passwords.AddIndex("Site_ndx", "Site", true);
    } catch (const std::exception&) {
        // The table stays usable without it; the copy then takes rows in legacy order.
    }
    passwords.SetIndexFieldNames("Site");
    passwords.Open();
    passwords.Close();

    TCurrentTable& categories = ABSDatabase1->CategoryTbl();
    categories.CreateTable();
    try {
        categories.AddIndex("Code_ndx", "Code", true);
    } catch (const std::exception&) {
        // As above.
    }
    categories.SetIndexFieldNames("Code");
    categories.Open();
    categories.Close();
}

void TDataMod::CopyRows() {
    LegacyDatabase1.Open();
    ClosedAtEnd closeLegacy(LegacyDatabase1);
    ABSDatabase1->Open();
    ClosedAtEnd closeCurrent(*ABSDatabase1);

    LegacyPasswordTbl.SetIndexFieldNames("Site");
    LegacyPasswordTbl.Open();
    LegacyCategoryTbl.SetIndexFieldNames("Code");
    LegacyCategoryTbl.Open();
    const int total = LegacyPasswordTbl.RecordCount() + LegacyCategoryTbl.RecordCount();
    int copied = 0;
    CopyTable(LegacyPasswordTbl, ABSDatabase1->PasswordTbl(), copied, total);
    CopyTable(LegacyCategoryTbl, ABSDatabase1->CategoryTbl(), copied, total);
}

void TDataMod::CopyTable(legacy::TLegacyTable& from, TCurrentTable& to, int& copied, int total) {
    to.Open();
    // One durable commit for the table instead of one per row.
    ABSDatabase1->StartTransaction();
    for (from.First(); !from.Eof(); from.Next()) {
        CopyRow(from, to);
        ++copied;
        if (OnProgress) {
            OnProgress(copied * 100 / total);
        }
    }
    ABSDatabase1->Commit();
    to.Close();
    from.Close();
}

void TDataMod::CopyRow(legacy::TLegacyTable& from, TCurrentTable& to) {
    to.Insert();
    for (int i = 0; i < from.FieldCount(); ++i) {
        std::string text;
        try {
            text = from.Fields(i).AsString();
        } catch (const Exception& error) {
            throw Exception("Cannot read the old table \"" + from.TableName() +
                            "\": " + error.Message());
        }
        to.SetFieldAsString(i, text);
    }
    to.Post();
}

} // namespace korvane::migrava
