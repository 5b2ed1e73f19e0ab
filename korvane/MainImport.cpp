// "Import Sites...": sites from a delimited text file, in one transaction after a backup.
#include "korvane/Main.h"
#include "korvane/ModalFormScope.h"
#include "korvane/dialogs/ImportDlg.h"
#include "platform/ui/UiServices.h"

namespace korvane {

void TMainFrm::ImportSitesClick() {
    ActionLabelLinks->ClosePopups();
    if (!CheckAvailability() || !VaultChangeable())
        return;
    ModalFormScope modal(AModalFormVisible);
    TImportDlg importDlg(this, modules_, [this] {
        // What the plan was made against must still be what is on disk.
        if (CheckVaultOnDisk(false) != VaultOnDisk::Unchanged) {
            ui::services().showError(
                vaultUnavailable_.isEmpty()
                    ? "Your vault file was changed by another program while you were choosing, "
                      "and has been loaded again. Nothing was imported: look at what will not go "
                      "in as it is, made anew for the vault as it is now, and import again."
                    : vaultUnavailable_ + "\n\nNothing was imported.");
            return false;
        }
        return BackUpBeforeWholeVaultChange("import");
    });
    ui::services().showModal(importDlg);
    if (importDlg.Imported)
        RefreshSiteLists();
}

} // namespace korvane
