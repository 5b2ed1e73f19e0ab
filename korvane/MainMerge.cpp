// Tools > "Merge Another Vault...": the sites of another copy of the vault (a sync engine's
// conflict copy, another computer's copy, a backup) taken into this one, difference by
// difference, in one transaction after an automatic backup. The other file is read through
// a private copy and never changed.
#include "korvane/Main.h"
#include "korvane/data/DataModules.h"
#include "korvane/data/MergeSource.h"
#include "korvane/data/VaultMerge.h"
#include "korvane/dialogs/MergeVault.h"
#include "platform/os/Secret.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/SecretText.h"
#include "platform/ui/UiServices.h"

#include <QFileInfo>
#include <optional>

namespace korvane {
namespace {

// Stops a merge whose backup the user did not want to go without.
struct MergeCancelled {};

} // namespace

void TMainFrm::MergeVaultExecute() {
    runGuarded(true, true, [this] {
        if (!VaultChangeable())
            return;
        ui::FileDialogRequest request;
        request.kind = ui::FileDialogKind::Open;
        request.title = "Merge Another Vault";
        request.mustExist = true;
        request.initialFolder =
            QFileInfo(QString::fromStdString(modules_.DataMod.DatabaseFileName())).path();
        request.filters = {{"Passwords", "*.abs *.orig"}, {"All files", "*"}};
        const ui::FileDialogResult chosen = ui::services().fileDialog(request);
        if (chosen.accepted())
            MergeVaultFile(chosen.fileName);
    });
}

bool TMainFrm::MergeVaultFile(const QString& fileName) {
    if (sameFile(fileName.toStdString(), modules_.DataMod.DatabaseFileName())) {
        ui::services().showError("That is the vault you have open: choose another copy of it.");
        return false;
    }
    const auto askPassword = [&]() -> std::optional<SecretString> {
        TOtherVaultPasswordFrm ask(QFileInfo(fileName).fileName(), this);
        const bool typed = ui::services().showModal(ask) == ui::mrOk;
        SecretString password = ui::secretUtf8(ask.PasswordEd->text());
        ui::wipeSecret(*ask.PasswordEd);
        if (!typed)
            return std::nullopt;
        return password;
    };
    std::optional<TVaultSites> there = readOtherVault(
        fileName.toStdString(), SecretString(modules_.DataMod.Password()), askPassword);
    if (!there)
        return false;
    std::vector<TMergeDifference> differences = diffVaults(readVaultSites("ABSData"), *there);
    if (differences.empty()) {
        ui::services().showInformation("The other vault holds the same sites as yours: there "
                                       "is nothing to merge.");
        return true;
    }
    TMergeVaultFrm form(std::move(differences), this);
    if (ui::services().showModal(form) != ui::mrOk)
        return false;
    // What was compared must still be what is on disk.
    if (CheckVaultOnDisk(false) != VaultOnDisk::Unchanged) {
        ui::services().showError(
            vaultUnavailable_.isEmpty()
                ? "Your vault file was changed by another program while you were choosing, and "
                  "has been loaded again. Nothing was merged: merge again to compare it anew."
                : vaultUnavailable_ + "\n\nNothing was merged.");
        return false;
    }
    // An automatic copy the merge reads from is kept while it runs.
    const QString spare = QString::fromStdString(
        backupKeptForMerge(fileName.toStdString(), session_.automaticBackups().folder()));
    TMergeResult result;
    try {
        result = applyMerge(modules_, form.Differences, [&] {
            if (!BackUpBeforeWholeVaultChange("merge", spare))
                throw MergeCancelled{};
        });
    } catch (const MergeCancelled&) {
        return false;
    }
    RefreshSiteLists();
    ui::services().showInformation(QString("The vaults are merged: %1 sites added, %2 changed, "
                                           "%3 deleted.")
                                       .arg(result.Added)
                                       .arg(result.Changed)
                                       .arg(result.Deleted));
    return true;
}

} // namespace korvane
