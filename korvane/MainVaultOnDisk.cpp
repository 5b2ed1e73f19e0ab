// The vault as it is on disk: another program (a sync engine, a copy put back by hand) may
// replace or rewrite Data.abs while the window has it open. The engine never writes into
// such a file; here the window notices it, opens the new file when it can, and says so.
#include "korvane/Main.h"
#include "korvane/SiteLocate.h"
#include "korvane/data/DataModules.h"
#include "korvane/data/VaultOnDisk.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiServices.h"

#include <QTimer>

namespace korvane {
namespace {

constexpr const char* kUnavailableAdvice =
    "Your vault stays on screen as it was, and nothing can be changed in it. Log out, and log "
    "in with the master password of the new file; or wait until the file is complete.";

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

TMainFrm::VaultOnDisk TMainFrm::CheckVaultOnDisk(bool tellReload) {
    TDataMod& dataMod = modules_.DataMod;
    if (!OpenMode || session_.closedForCopy() || TemporaryShutdown || !dataMod.Connected())
        return VaultOnDisk::Unchanged;
    if (dataMod.CheckFileOnDisk() == engine::FileOnDisk::Unchanged)
        return VaultOnDisk::Unchanged;
    const QString problem = text(problemOfVault(dataMod.DatabaseFileName(), dataMod.Password()));
    if (!problem.isEmpty()) {
        // Said once for each reason: the check runs again at every activation.
        if (problem != vaultUnavailable_) {
            vaultUnavailable_ = problem;
            ui::services().showError(problem + "\n\n" + kUnavailableAdvice);
        }
        return VaultOnDisk::Unavailable;
    }
    reopenVault();
    if (tellReload)
        ui::services().showInformation("Your vault file was changed by another program (a sync, or "
                                       "a copy put back) and has been loaded again.");
    return VaultOnDisk::Reloaded;
}

void TMainFrm::reopenVault() {
    const std::string site = ADSFieldStr("Site");
    vaultUnavailable_.clear();
    modules_.DataMod.Close();
    try {
        modules_.DataMod.Open();
        modules_.SetUpSchema();
    } catch (const std::exception& error) {
        // Changed again since it was checked: nothing of the old vault is open any more.
        logout();
        ui::services().showError("Your vault file could not be opened again: " +
                                 text(error.what()) + "\n\nLog in again.");
        return;
    }
    RefreshSiteLists();
    if (ActiveDataSet && !site.empty())
        LocateSite(*ActiveDataSet, site);
}

bool TMainFrm::VaultChangeable() {
    if (CheckVaultOnDisk() != VaultOnDisk::Unavailable)
        return true;
    ui::services().showError(vaultUnavailable_ + "\n\n" + kUnavailableAdvice);
    return false;
}

// Activation and showing come in the middle of the window system's events: the check, which
// may show a box, runs once they are handled. A dialog up holds its own change, checked
// before it is stored.
void TMainFrm::noticeVaultChangeSoon() {
    QTimer::singleShot(0, this, ui::guarded([this] {
                           if (!AModalFormVisible)
                               CheckVaultOnDisk();
                       }));
}

} // namespace korvane
