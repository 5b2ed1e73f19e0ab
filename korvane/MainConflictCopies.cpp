// Copies a sync program made of the vault when it was changed in two places at once: found
// at login, offered for a merge, and put away among the backups after it.
#include "korvane/Main.h"
#include "korvane/data/ConflictCopies.h"
#include "korvane/data/DataModules.h"
#include "platform/os/BackupFolderOps.h"
#include "platform/os/Files.h"
#include "platform/ui/UiServices.h"

#include <QFileInfo>

namespace korvane {

void TMainFrm::OfferConflictCopies() {
    for (const std::string& copy : findConflictCopies(modules_.DataMod.DatabaseFileName())) {
        const QString path = QString::fromStdString(copy);
        const QString name = QFileInfo(path).fileName();
        if (!ui::services().confirm(
                "Korvane found " + name +
                " beside your vault: a sync program keeps such a copy when the vault was "
                "changed in two places at once, and sites may be only in it.\n\nMerge it into "
                "your vault now?"))
            continue;
        if (!MergeVaultFile(path))
            continue;
        const QString backups = QString::fromStdString(automaticBackups().folder());
        if (!ui::services().confirm("Move " + name + " into the backup folder " + backups +
                                    ", so that it is not offered again?"))
            continue;
        try {
            osBackupFolderOps().makeFolder(automaticBackups().folder());
        } catch (const std::exception&) {
            // moveFile says it below.
        }
        if (!moveFile(copy, (backups + name).toStdString()))
            ui::services().showError("Can't move " + path + " into " + backups);
    }
}

} // namespace korvane
