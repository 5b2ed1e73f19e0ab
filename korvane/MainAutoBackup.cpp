// Automatic backups: a copy of the vault and its settings before every change that replaces
// the whole vault, and at the first login of each day.
#include "korvane/Main.h"
#include "korvane/data/DataModules.h"
#include "platform/os/Secret.h"
#include "platform/ui/UiServices.h"

#include <QTimer>
#include <memory>

namespace korvane {

namespace {

// A copy of a password, wiped when the last holder lets it go.
using SharedSecret = std::shared_ptr<std::string>;
SharedSecret sharedSecret(std::string secret) {
    return SharedSecret(new std::string(std::move(secret)), [](std::string* kept) {
        wipeSecret(*kept);
        delete kept;
    });
}

AutomaticBackups backupsOf(const std::string& vault, const QString& settings,
                           AutomaticBackups::Clock clock, SharedSecret password) {
    // Each copy is checked under the master password it is encrypted with.
    auto check = [password](const std::string& copy) {
        return TDataMod::CheckFile(copy, *password);
    };
    return AutomaticBackups(vault, settings.toStdString(), check, std::move(clock));
}

} // namespace

AutomaticBackups TMainFrm::automaticBackups() {
    return backupsOf(modules_.DataMod.DatabaseFileName(), IniFileName, backupClock_,
                     sharedSecret(modules_.DataMod.Password()));
}

void TMainFrm::finishDailyCopy() {
    if (!pendingDailyCopy_)
        return;
    PendingCopy pending = std::move(*pendingDailyCopy_);
    pendingDailyCopy_.reset();
    try {
        pending.backups.finish(pending.name);
    } catch (const std::exception& error) {
        ui::services().showError(QString::fromStdString(error.what()));
    }
}

bool TMainFrm::BackUpBeforeWholeVaultChange(const QString& change, const QString& spare) {
    finishDailyCopy();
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
        if (backups.madeToday())
            return;
        const std::string copy = backups.copy("daily");
        // The login waits for the copy only: the check follows once the site list is shown,
        // or before another copy is begun, under the password of this login (kept by backups).
        pendingDailyCopy_.emplace(PendingCopy{std::move(backups), copy});
        QTimer::singleShot(0, this, [this] { finishDailyCopy(); });
    } catch (const std::exception& error) {
        ui::services().showError(QString::fromStdString(error.what()));
    }
}

} // namespace korvane
