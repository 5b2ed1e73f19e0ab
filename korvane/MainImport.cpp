// "Import Sites...": sites from a delimited text file, in one transaction after a backup.
#include "korvane/Main.h"
#include "korvane/ModalFormScope.h"
#include "korvane/dialogs/ImportDlg.h"
#include "platform/ui/UiServices.h"

namespace korvane {

void TMainFrm::ImportSitesClick() {
    ActionLabelLinks->ClosePopups();
    if (!CheckAvailability())
        return;
    ModalFormScope modal(AModalFormVisible);
    TImportDlg importDlg(this, modules_, [this] { return BackUpBeforeWholeVaultChange("import"); });
    ui::services().showModal(importDlg);
    if (importDlg.Imported)
        RefreshSiteLists();
}

} // namespace korvane
