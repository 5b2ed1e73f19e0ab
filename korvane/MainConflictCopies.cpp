// Copies a sync program made of the vault when it was changed in two places at once: found
// at login, offered for a merge, and put away among the backups after it.
#include "korvane/Main.h"
#include "korvane/data/ConflictCopies.h"
#include "korvane/data/DataModules.h"
#include "platform/os/Exception.h"
#include "platform/os/FileSystem.h"
#include "platform/ui/UiServices.h"

#include <QFileInfo>
#include <cerrno>

namespace korvane {
namespace {

// Moves the copy into folder under its name, or "name (2)", "name (3)"... when a copy put away
// before has it: sync programs use the same names again, and the earlier one may hold sites
// that are nowhere else.
void putAway(const std::string& copy, const std::string& folder, const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString target = n == 1 ? name : QString("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        try {
            osFileSystem().renameNoReplace(copy, folder + target.toStdString());
            return;
        } catch (const EOSError& e) {
            if (e.ErrorCode() != EEXIST || n == 1000)
                throw;
        }
    }
}

} // namespace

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
        const QString backups = QString::fromStdString(session_.automaticBackups().folder());
        if (!ui::services().confirm("Move " + name + " into the backup folder " + backups +
                                    ", so that it is not offered again?"))
            continue;
        try {
            osFileSystem().makeFolder(session_.automaticBackups().folder());
        } catch (const std::exception&) {
            // The move says it below.
        }
        try {
            putAway(copy, backups.toStdString(), name);
        } catch (const EOSError& e) {
            ui::services().showError("Can't move " + path + " into " + backups + ": " +
                                     QString::fromStdString(e.Message()));
        }
    }
}

} // namespace korvane
