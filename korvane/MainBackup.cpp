// Backup and restore: Data.abs and kv.ini copied to and from a folder the user picks, with
// the database closed around the copy.
#include "korvane/Main.h"
#include "korvane/ModalFormScope.h"
#include "korvane/data/DataModules.h"
#include "platform/os/FileSystem.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QFileInfo>

namespace korvane {

namespace {

QString folderPart(const QString& fileName) {
    return QFileInfo(fileName).absolutePath() + "/";
}

// Shows the hourglass cursor for its lifetime.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// fallbackFolder: where the dialog opens when the user has no backup folder of his own yet.
void prepareCopyDialog(ui::FileDialogRequest& dialog, TMainFrm& window, const QString& vaultName,
                       const QString& fallbackFolder = {}) {
    {
        BusyCursor busy;
        window.FindEd->clear();
        const QString folder = window.backupDir().isEmpty() ? fallbackFolder : window.backupDir();
        dialog.initialFolder = osFileSystem().isFolder(folder.toStdString()) ? folder : QString();
    }
    dialog.fileName = vaultName;
    dialog.filters = {{"Passwords", "*." + QFileInfo(vaultName).suffix()}};
}

// Each file arrives whole or not at all (a half-written copy never takes the place of a good
// one); one that could not be copied is told, and the others are copied all the same.
void reportFilesNotCopied(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        ui::services().showError("Can't backup " + QString::fromStdString(file));
}

} // namespace

void TMainFrm::Backup1Click() {
    ActionLabelLinks->ClosePopups();
    if (!CheckAvailability())
        return;
    ModalFormScope modal(AModalFormVisible);
    const QString vault = QString::fromStdString(modules_.DataMod.DatabaseFileName());
    const QString vaultName = QFileInfo(vault).fileName();
    SaveDialog1.kind = ui::FileDialogKind::Save;
    SaveDialog1.title = "Backup Passwords";
    prepareCopyDialog(SaveDialog1, *this, vaultName);
    const ui::FileDialogResult chosen = ui::services().fileDialog(SaveDialog1);
    if (!chosen.accepted())
        return;
    const QString folder = folderPart(chosen.fileName);
    std::vector<std::string> notCopied;
    {
        BusyCursor busy;
        notCopied = session_.backUpTo(folder.toStdString());
    }
    reportFilesNotCopied(notCopied);
    BackupDir = folder;
}

void TMainFrm::Restore1Click() {
    ActionLabelLinks->ClosePopups();
    if (!CheckAvailability())
        return;
    ModalFormScope modal(AModalFormVisible);
    if (!ui::services().confirmDelete(
            "Restore will replace all your current passwords and settings "
            "with the passwords and settings in your backup folder.  Do you "
            "want to go ahead?"))
        return;
    const QString vault = QString::fromStdString(modules_.DataMod.DatabaseFileName());
    const QString vaultName = QFileInfo(vault).fileName();
    OpenDialog1.kind = ui::FileDialogKind::Open;
    OpenDialog1.title = "Restore Passwords";
    OpenDialog1.mustExist = true;
    // The automatic backups are where a user without backups of his own finds one.
    prepareCopyDialog(OpenDialog1, *this, vaultName,
                      QString::fromStdString(session_.automaticBackups().folder()));
    const ui::FileDialogResult chosen = ui::services().fileDialog(OpenDialog1);
    if (!chosen.accepted())
        return;
    const QString folder = folderPart(chosen.fileName);

    // The user's only vault is replaced only by one known to open and to be sound.
    const std::string refusal = session_.refusalOfBackup(folder.toStdString());
    if (!refusal.empty()) {
        ui::services().showError("Nothing was restored: " + QString::fromStdString(refusal) +
                                 ". Your current passwords and settings are unchanged.");
        return;
    }
    if (!BackUpBeforeWholeVaultChange("restore", folder))
        return;

    VaultSession::Restore restored;
    {
        BusyCursor busy;
        restored = session_.restoreFrom(folder.toStdString());
    }
    if (restored.vaultInUse)
        ui::services().showError("Nothing was restored: the vault \"" + vault +
                                 "\" is still in use.");
    reportFilesNotCopied(restored.notCopied);
    BackupDir = folder;
}

} // namespace korvane
