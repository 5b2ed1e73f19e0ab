// Automatic backups: a copy of the vault and its settings before every change that replaces
// the whole vault, and at the first login of each day.
#include "korvane/Main.h"
#include "korvane/data/DataModules.h"
#include "platform/os/Secret.h"
#include "platform/ui/UiServices.h"

namespace korvane {

AutomaticBackups TMainFrm::automaticBackups() {
    // Each copy is checked under the master password in force: the one it is encrypted with.
    auto check = [this](const std::string& copy) {
        std::string password = modules_.DataMod.Password();
        try {
            std::vector<std::string> problems = TDataMod::CheckFile(copy, password);
            wipeSecret(password);
            return problems;
        } catch (...) {
            wipeSecret(password);
            throw;
        }
    };
    return AutomaticBackups(modules_.DataMod.DatabaseFileName(), IniFileName.toStdString(), check,
                            backupClock_);
}

bool TMainFrm::BackUpBeforeWholeVaultChange(const QString& change, const QString& spare) {
    try {
        automaticBackups().make("before " + change.toStdString(), spare.toStdString());
        return true;
    } catch (const EBackupFailed& error) {
        return ui::services().confirm(QString::fromStdString(error.Message()) +
                                      "\n\nGo on with the " + change + " without a backup?");
    }
}

// The login goes on whatever happens here: a failed copy is reported, and a day's copy is
// tried again at the next login.
void TMainFrm::BackUpAtFirstLoginOfDay() {
    try {
        AutomaticBackups backups = automaticBackups();
        if (!backups.madeToday())
            backups.make("daily");
    } catch (const std::exception& error) {
        ui::services().showError(QString::fromStdString(error.what()));
    }
}

} // namespace korvane
