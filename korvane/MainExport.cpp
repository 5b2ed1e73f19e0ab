// "Export site information...": every site, password included, to a delimited text file.
#include "korvane/Main.h"
#include "korvane/ModalFormScope.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/ExptDlg.h"
#include "platform/ui/UiServices.h"

namespace korvane {

void TMainFrm::ExportAcExecute() {
    ActionLabelLinks->ClosePopups();
    if (!CheckAvailability())
        return;
    ModalFormScope modal(AModalFormVisible);
    ExportQueryOpen query(modules_.ExportMod);
    TExportDlg exportDlg(this, modules_.ExportMod.DataSet());
    ui::services().showModal(exportDlg);
}

} // namespace korvane
