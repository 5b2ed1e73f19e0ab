// The commands on the whole vault: where their menu items and dialogs are wired.
#include "korvane/Main.h"
#include "korvane/dialogs/PasswordHealth.h"
#include "korvane/dialogs/Pwd.h"
#include "platform/ui/Application.h"

namespace korvane {

// Meant to run once per window: every connect adds another connection, so a second call would make
// one click run its handler twice. Both dialogs get the window as owner. The connections name the
// window as context, so they end with it. ExportAc is wired through its OnExecute callback instead
// of a connection.
void TMainFrm::createVaultCommands() {
    PasswordFrm = new TPasswordFrm(this);
    session_.AfterReopen = [this] { RefreshSiteLists(); };
    connect(Change1, &QAction::triggered, this, ui::guarded([this] { NewPasswordBtnClick(); }));
    connect(Backup1, &QAction::triggered, this, ui::guarded([this] { Backup1Click(); }));
    connect(Restore1, &QAction::triggered, this, ui::guarded([this] { Restore1Click(); }));
    connect(Merge1, &QAction::triggered, this, ui::guarded([this] { MergeVaultExecute(); }));
    ExportAc->OnExecute = [this](QObject*) { ExportAcExecute(); };
    connect(Import1, &QAction::triggered, this, ui::guarded([this] { ImportSitesClick(); }));
    PasswordHealthFrm = new TPasswordHealthFrm(this);
    connect(PasswordHealth1, &QAction::triggered, this,
            ui::guarded([this] { PasswordHealth1Click(); }));
}

} // namespace korvane
