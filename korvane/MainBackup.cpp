// Backup and restore: Data.abs and kv.ini copied to and from a folder the user picks, with
// the database closed around the copy.
#include "korvane/Main.h"
#include "korvane/ModalFormScope.h"
#include "korvane/data/DataModules.h"
#include "platform/os/File.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"
#include "platform/os/Secret.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QFileInfo>

namespace korvane {

namespace {

const QString settingsFileName = "kv.ini";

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

// Why the vault at path cannot replace the user's one, or empty when it can: it must open
// with the master password in force and pass the integrity check.
QString refusalOfBackup(const QString& path, const std::string& password) {
    if (!fileExists(path.toStdString()))
        return "there is no \"" + QFileInfo(path).fileName() + "\" in " +
               QFileInfo(path).absolutePath();
    try {
        const std::vector<std::string> problems = TDataMod::CheckFile(path.toStdString(), password);
        if (!problems.empty())
            return "the backup \"" + path +
                   "\" is damaged: " + QString::fromStdString(problems.front());
    } catch (const std::exception& error) {
        return "the backup \"" + path + "\" does not open with your current master password (" +
               QString::fromStdString(error.what()) + ")";
    }
    return {};
}

// A journal beside a vault belongs to that vault's pages: applied to another file it would
// write old pages into it. Once the vault is closed, any journal left beside it is moved
// out of the engine's way before another file takes the vault's name.
void setAsideJournal(const std::string& vault) {
    const std::string journal = TDataMod::JournalFileName(vault);
    if (!fileExists(journal))
        return;
    osFileReplaceOps().rename(journal, journal + ".set-aside");
    osFileReplaceOps().syncFolder(folderOf(vault));
}

// Whether nothing holds the file open: this program's database is closed, and no other
// process has it.
bool nobodyHolds(const std::string& vault) {
    if (!fileExists(vault))
        return true;
    try {
        File::open(vault, FileAccess::ReadWrite, FileShare::Exclusive);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// fallbackFolder: where the dialog opens when the user has no backup folder of his own yet.
void prepareCopyDialog(ui::FileDialogRequest& dialog, TMainFrm& window, const QString& vaultName,
                       const QString& fallbackFolder = {}) {
    {
        BusyCursor busy;
        window.FindEd->clear();
        const QString folder = window.backupDir().isEmpty() ? fallbackFolder : window.backupDir();
        dialog.initialFolder = directoryExists(folder.toStdString()) ? folder : QString();
    }
    dialog.fileName = vaultName;
    dialog.filters = {{"Passwords", "*." + QFileInfo(vaultName).suffix()}};
}

} // namespace

void TMainFrm::CloseForCopy() {
    Backup = true;
    modules_.DataMod.Close();
}

void TMainFrm::ReopenAfterCopy() {
    modules_.DataMod.Open();
    RefreshSiteLists();
    Backup = false;
}

// Each file arrives whole or not at all: a half-written copy never takes the place of a
// good one, in the backup folder or in the program folder.
bool TMainFrm::CopyBackupFile(const QString& Source, const QString& Dest, bool keepReadOnly) {
    try {
        if (keepReadOnly)
            replaceFileWithCopy(Source.toStdString(), Dest.toStdString());
        else
            replaceFileWithCopy(Source.toStdString(), Dest.toStdString(), 0600, osFileReplaceOps());
        return true;
    } catch (const std::exception&) {
        ui::services().showError("Can't backup " + Source);
        return false;
    }
}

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
    try {
        BusyCursor busy;
        CloseForCopy();
        setAsideJournal((folder + vaultName).toStdString());
        CopyBackupFile(vault, folder + vaultName);
        CopyBackupFile(IniFileName, folder + settingsFileName);
    } catch (...) {
        ReopenAfterCopy();
        throw;
    }
    ReopenAfterCopy();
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
                      QString::fromStdString(automaticBackups().folder()));
    const ui::FileDialogResult chosen = ui::services().fileDialog(OpenDialog1);
    if (!chosen.accepted())
        return;
    const QString folder = folderPart(chosen.fileName);

    // The user's only vault is replaced only by one known to open and to be sound.
    std::string password = modules_.DataMod.Password();
    const QString refusal = refusalOfBackup(folder + vaultName, password);
    wipeSecret(password);
    if (!refusal.isEmpty()) {
        ui::services().showError("Nothing was restored: " + refusal +
                                 ". Your current passwords and settings are unchanged.");
        return;
    }
    if (!BackUpBeforeWholeVaultChange("restore", folder))
        return;

    try {
        BusyCursor busy;
        CloseForCopy();
        if (modules_.DataMod.Connected() || !nobodyHolds(vault.toStdString())) {
            ui::services().showError("Nothing was restored: the vault \"" + vault +
                                     "\" is still in use.");
        } else {
            setAsideJournal(vault.toStdString());
            // The vault the program works on must stay writable, whatever the backup was.
            CopyBackupFile(folder + vaultName, vault, false);
            CopyBackupFile(folder + settingsFileName, IniFileName);
        }
    } catch (...) {
        ReopenAfterCopy();
        throw;
    }
    ReopenAfterCopy();
    BackupDir = folder;
}

} // namespace korvane
