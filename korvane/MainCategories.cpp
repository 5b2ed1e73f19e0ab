// The category commands: edit the categories, pick the category the grid shows, and put
// several sites into one category.
#include "korvane/CatTab.h"
#include "korvane/Main.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/CategoryEdit.h"
#include "korvane/dialogs/MultiSiteCat.h"
#include "korvane/dialogs/SelCat.h"
#include "platform/ui/UiServices.h"

namespace korvane {

// Makes the three dialogs that the handlers below dereference without a check, so it must run
// before any of these actions can fire.
void TMainFrm::createCategoryDialogs() {
    CategoryEditFrm = new TCategoryEditFrm(modules_, this);
    MultiSiteCatFrm = new TMultiSiteCatFrm(modules_, FCategoriesNvp, this);
    SelCatFrm = new TSelCatFrm(modules_.CategoryQMod, FCategoriesNvp, this);
    EdCatAc->OnExecute = [this](QObject*) { EdCatAcExecute(); };
    MulCatAc->OnExecute = [this](QObject*) { MulCatAcExecute(); };
    SelCatAc->OnExecute = [this](QObject*) { SelectCategoryExecute(); };
}

void TMainFrm::EdCatAcExecute() {
    runGuarded(true, true, [this] {
        if (!VaultChangeable())
            return;
        ui::services().showModal(*CategoryEditFrm);
        // The dialog is asked whether anything changed, and its modal result is ignored: the lists
        // are reloaded however it was closed.
        if (CategoryEditFrm->CategoryChanged())
            RefreshSiteLists();
    });
}

// Only the shown tab changes here, so unlike the other two commands it does not ask
// VaultChangeable first.
void TMainFrm::SelectCategoryExecute() {
    runGuarded(true, true, [this] {
        if (ui::services().showModal(*SelCatFrm) != ui::mrOk)
            return;
        ShowCategoryTab(*SitePageControl, SelCatFrm->NewCode());
        // Called by hand after the tab switch, as PasswordHealth1Click does.
        SitePageControlChange();
    });
}

void TMainFrm::MulCatAcExecute() {
    runGuarded(true, true, [this] {
        if (!VaultChangeable())
            return;
        // The refresh keeps this site selected.
        CurrentSiteEdited = QString::fromStdString(ADSFieldStr("Site"));
        ui::services().showModal(*MultiSiteCatFrm);
        // Runs whatever the dialog returned, Cancel included.
        RefreshSiteLists();
    });
}

} // namespace korvane
