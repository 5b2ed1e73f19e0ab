// The site list: the all-sites query, the category tabs, and the commands that follow the
// selected row.
#include "korvane/CatTab.h"
#include "korvane/LiteralCaption.h"
#include "korvane/Main.h"
#include "korvane/SiteLocate.h"
#include "korvane/data/DataModules.h"
#include "korvane/data/SecretField.h"
#include "korvane/dialogs/Nav.h"
#include "platform/os/Collation.h"
#include "platform/os/ScopeGuard.h"
#include "platform/ui/Application.h"

#include <QPointer>
#include <QTabBar>

namespace korvane {

namespace {

// Clears a flag on every way out of a scope.
class FlagScope {
public:
    // The destructor sets false and does not restore an earlier value, so two scopes on one flag
    // must not nest: the inner one would clear it for the outer.
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// Has to run before the all-sites query is opened, because its open and close events show and hide
// the list. The tab signal is ignored while rebuildingTabs_ is set, as adding, moving and removing
// tabs can change the current page many times over.
void TMainFrm::wireSiteList() {
    TAllSitesMod& allSites = modules_.AllSitesMod;
    allSites.AllSitesQryAfterOpen = [this](db::TDataSet& dataSet) {
        AllSitesQryAfterOpen(dataSet);
    };
    allSites.AllSitesQryBeforeClose = [this](db::TDataSet& dataSet) {
        AllSitesQryBeforeClose(dataSet);
    };
    allSites.AllSitesQryAfterClose = [this](db::TDataSet& dataSet) {
        AllSitesQryAfterClose(dataSet);
    };
    allSites.QueryAfterScroll = [this](db::TDataSet& dataSet) { QueryAfterScroll(dataSet); };
    modules_.PasswordMod.PasswordTblAfterPost = [this](db::TDataSet& dataSet) {
        PasswordTblAfterPost(dataSet);
    };
    connect(SitePageControl, &QTabWidget::currentChanged, this, [this] {
        if (!rebuildingTabs_)
            ui::runHandler([this] { SitePageControlChange(); });
    });
}

TCategoryTabSheet* TMainFrm::categoryTab(int index) const {
    return qobject_cast<TCategoryTabSheet*>(SitePageControl->widget(index));
}

// Null on the all-sites page, which is not a TCategoryTabSheet; CurrentCategoryCode then answers
// "00" and SitePageControlChange takes the all-sites query.
TCategoryTabSheet* TMainFrm::currentCategoryTab() const {
    return qobject_cast<TCategoryTabSheet*>(SitePageControl->currentWidget());
}

std::string TMainFrm::CurrentCategoryCode() const {
    const TCategoryTabSheet* tab = currentCategoryTab();
    return tab ? tab->Code() : "00";
}

QString TMainFrm::CurrentCategoryLabel() const {
    const TCategoryTabSheet* tab = currentCategoryTab();
    return tab ? CaptionLabel(tab->Caption()) : "All Sites";
}

std::string TMainFrm::ADSFieldStr(const std::string& Field) const {
    return ActiveDataSet ? DSFieldStr(*ActiveDataSet, Field) : std::string();
}

SecretString TMainFrm::ADSPassword() const {
    return ActiveDataSet ? secretValue(ActiveDataSet->FieldByName("Password")) : SecretString();
}

// Reads the lists anew and puts the selection back. The site to return to is chosen before the
// query closes: the edited name if one is waiting and the all-sites page is current, otherwise the
// site of the current row. If it is no longer found, the first row is taken. A name waiting for a
// category tab is left to RefreshCategoryTabs.
void TMainFrm::RefreshSiteLists() {
    // A guarded pointer: the rebuild may delete the page that was current, and the pointer then
    // turns null and the default page is chosen.
    const QPointer<QWidget> shown = SitePageControl->currentWidget();
    TAllSitesMod& allSites = modules_.AllSitesMod;
    std::string site;
    if (allSites.Active()) {
        allSites.Refresh();
        if (CurrentCategoryLabel() == "All Sites" && !CurrentSiteEdited.isEmpty()) {
            site = CurrentSiteEdited.toStdString();
            CurrentSiteEdited.clear();
        } else if (allSites.RecordCount() > 0) {
            site = allSites.Site();
        }
        allSites.Close();
    }
    allSites.Open();
    SitePageControl->setTabText(0, CaptionWithCount("All Sites", allSites.RecordCount()));
    if (!site.empty() && !LocateSite(allSites.DataSet(), site))
        allSites.First();

    {
        // Covers setCurrentWidget too, so the pages change without a handler call; the single call
        // after the block sets up the grid for the final page.
        FlagScope rebuilding(rebuildingTabs_);
        TSitesByCategory::Scope oneRead(FSitesByCategory, allSites.ABSAllSitesQry);
        RefreshCategoryTabs();
        SitePageControl->setCurrentWidget(shown ? shown.data() : DefaultTabSheet);
    }
    SitePageControlChange();
    if (SiteDBGrid->isEnabled() && isVisible())
        SiteDBGrid->setFocus();
}

// Matches tabs to categories by code, so a renamed category keeps its tab. The category tabs are
// marked unused first, and those still unused after the loop are removed. Sorting comes last, once
// the tabs and their names are settled. Index 0 is the all-sites page and is left out throughout.
void TMainFrm::RefreshCategoryTabs() {
    for (int i = 1; i < SitePageControl->count(); ++i)
        if (TCategoryTabSheet* tab = categoryTab(i))
            tab->SetInUse(false);
    LoadCategories();
    const bool otherCategories = FCategoriesNvp.Count() > 1;
    ActionLabelLinks->SetActionEnabled("SelCatAc", otherCategories);
    ActionLabelLinks->SetActionEnabled("MulCatAc", Backup1->isEnabled() && SelCatAc->isEnabled());

    for (int pair = 0; pair < FCategoriesNvp.Count(); ++pair) {
        const std::string code = FCategoriesNvp.GetName(pair);
        const std::string label = FCategoriesNvp.GetValue(pair);
        if (code == "00")
            continue;
        TCategoryTabSheet* tab = nullptr;
        for (int i = 1; i < SitePageControl->count() && !tab; ++i)
            if (categoryTab(i) && categoryTab(i)->Code() == code)
                tab = categoryTab(i);
        if (!tab) {
            AddCategoryTab(code, label);
            continue;
        }
        tab->SetCategoryName(label);
        // Only the tab that is current looks for the edited site, and the name is cleared at once
        // so that it serves for one refresh.
        if (CurrentCategoryLabel().toStdString() == label && !CurrentSiteEdited.isEmpty()) {
            tab->Refresh(CurrentSiteEdited.toStdString());
            CurrentSiteEdited.clear();
        } else {
            tab->Refresh();
        }
    }
    removeUnusedCategoryTabs();
    SortCategoryTabs();
}

void TMainFrm::LoadCategories() {
    FCategoriesNvp.Clear();
    TCategoryQMod& categories = modules_.CategoryQMod;
    if (categories.Active())
        categories.Close();
    categories.Open();
    {
        const auto close = atScopeExit([&categories] { categories.Close(); });
        // Stops on the last row instead of stepping past it; an empty result ends at Eof before
        // anything is added.
        for (; !categories.Eof(); categories.Next()) {
            FCategoriesNvp.Add(categories.Code(), categories.LabelTxt());
            if (categories.RecNo() == categories.RecordCount())
                break;
        }
    }
    SelectNewCategory1->setEnabled(FCategoriesNvp.Count() > 1);
}

void TMainFrm::AddCategoryTab(const std::string& Code, const std::string& Label) {
    auto* tab =
        new TCategoryTabSheet(++categoryTabsMade_, Code, Label, modules_.DataMod.DatabaseName(),
                              SitePageControl, &FSitesByCategory);
    SitePageControl->addTab(tab, LiteralCaption(tab->Caption()));
    tab->AfterScroll = [this](db::TDataSet& dataSet) { QueryAfterScroll(dataSet); };
    SitePageControl->setCurrentWidget(tab);
    // The grid is not pointed at each new tab's sites in turn: the tabs are added while the
    // site lists are refreshed, which shows the current tab's sites in the grid once at its
    // end (SitePageControlChange), and each switch before it laid the whole grid out again.
}

// Runs from the last index down: removing tab 3 moves tab 4 to place 3, but that one has already
// been looked at. removeTab only takes the page out of the control, so it is deleted here, after
// ActiveDataSet and the grid have let go of its query.
void TMainFrm::removeUnusedCategoryTabs() {
    for (int i = SitePageControl->count() - 1; i >= 1; --i) {
        TCategoryTabSheet* tab = categoryTab(i);
        if (!tab || tab->InUse())
            continue;
        // Nothing may go on showing the query that goes with the tab.
        if (ActiveDataSet == &tab->Query()) {
            ActiveDataSet = &modules_.AllSitesMod.DataSet();
            DataSource1.SetDataSet(ActiveDataSet);
        }
        if (SiteDBGrid->DataSource() == &tab->DataSource())
            SiteDBGrid->SetDataSource(&DataSource1);
        SitePageControl->removeTab(i);
        delete tab;
    }
}

// An exchange sort by category name. With C, D, B at places 1 to 3 and i = 1, j = 3, the first
// move gives B, C, D and the second B, D, C: C and B have changed places and D has stayed. The
// pages move with their tabs, so name() reads the new order at the next comparison.
void TMainFrm::SortCategoryTabs() {
    QTabBar* tabs = SitePageControl->tabBar();
    const auto name = [this](int index) {
        const TCategoryTabSheet* tab = categoryTab(index);
        return tab ? tab->CategoryName() : std::string();
    };
    for (int i = 1; i < SitePageControl->count(); ++i)
        for (int j = i + 1; j < SitePageControl->count(); ++j)
            if (compareTextIgnoringAsciiCase(name(i), name(j)) > 0) {
                // Swap the two: the others keep their places.
                tabs->moveTab(j, i);
                tabs->moveTab(i + 1, j);
            }
}

// Points ActiveDataSet, the data source and the grid at the current page's query. Changing the
// page is not a scroll of that query, so QueryAfterScroll is called at the end to fit the commands
// to its row; it must come after ActiveDataSet is set.
void TMainFrm::SitePageControlChange() {
    if (TCategoryTabSheet* tab = currentCategoryTab())
        ActiveDataSet = &tab->Query();
    else
        ActiveDataSet = &modules_.AllSitesMod.DataSet();
    DataSource1.SetDataSet(ActiveDataSet);
    SiteDBGrid->SetDataSource(&DataSource1);

    FindEd->clear();
    const bool hasRows = ActiveDataSet->RecordCount() > 0;
    FindEd->setEnabled(hasRows);
    FindLbl->setEnabled(hasRows);
    ClearLnk->setEnabled(hasRows);
    const QString category = CurrentCategoryLabel();
    Category1->setText("&Category: " + LiteralCaption(category.left(20)));
    Category1->setToolTip(category);
    if (NavFrm->isVisible())
        NavFrm->CategoryChange();
    QueryAfterScroll(*ActiveDataSet);
}

// Fits the commands to the fields the row has. A row with a site and a password but no user name
// or URL leaves ModAc, DelAc, ViewAc and PassCpy on and turns UserCpy, URLCpy and GoToAc off. An
// empty list turns all seven off and reads no field.
void TMainFrm::QueryAfterScroll(db::TDataSet& DataSet) {
    if (DataSet.RecordCount() == 0) {
        ActionLabelLinks->SetMultipleActionEnabled(
            {"ModAc", "DelAc", "UserCpy", "PassCpy", "URLCpy", "GoToAc", "ViewAc"}, false);
        return;
    }
    const bool hasSite = !DSFieldStr(DataSet, "Site").empty();
    ActionLabelLinks->SetMultipleActionEnabled({"ModAc", "DelAc", "ViewAc"}, hasSite);
    if (hasSite)
        UpdateNavigatorLabels();
    ActionLabelLinks->SetActionEnabled("UserCpy", !DSFieldStr(DataSet, "UserName").empty());
    ActionLabelLinks->SetActionEnabled("PassCpy",
                                       !secretValue(DataSet.FieldByName("Password")).empty());
    ActionLabelLinks->SetMultipleActionEnabled({"URLCpy", "GoToAc"},
                                               !DSFieldStr(DataSet, "URL").empty());
}

// The commands are taken from the all-sites row, also when a category tab is shown. A stored add
// or edit goes on to RefreshSiteLists, which ends by setting them again from the row of
// ActiveDataSet.
void TMainFrm::PasswordTblAfterPost(db::TDataSet&) {
    if (ActiveDataSet)
        ActiveDataSet->Refresh();
    const TAllSitesMod& allSites = modules_.AllSitesMod;
    ActionLabelLinks->SetMultipleActionEnabled({"ModAc", "DelAc"}, !allSites.Site().empty());
    ActionLabelLinks->SetActionEnabled("UserCpy", !allSites.UserName().empty());
    ActionLabelLinks->SetActionEnabled("PassCpy", !allSites.Password().empty());
    ActionLabelLinks->SetMultipleActionEnabled({"URLCpy", "GoToAc"}, !allSites.URL().empty());
}

// Goes back to the site noted in AllSitesQryBeforeClose; whether it was found is not checked.
// Restoring, merging and importing are enabled even without sites, while backup, search and export
// need at least one row.
void TMainFrm::AllSitesQryAfterOpen(db::TDataSet& DataSet) {
    if (!AllSitesQryBookMark.isEmpty())
        LocateSite(DataSet, AllSitesQryBookMark.toStdString());
    if (!session_.closedForCopy() && !TemporaryShutdown) {
        Panel1->setFixedHeight(57);
        Panel3->show();
        Panel3->raise();
        SiteDBGrid->show();
    }
    ActionLabelLinks->SetMultipleActionEnabled({"AddAc", "ViewAc"}, true);
    for (QMenu* menu : {Password1, Tools1, Categories1})
        menu->setEnabled(true);
    const bool hasSites = DataSet.RecordCount() > 0;
    Backup1->setEnabled(hasSites);
    FindEd->setEnabled(hasSites);
    FindLbl->setEnabled(hasSites);
    ClearLnk->setEnabled(hasSites);
    ActionLabelLinks->SetActionEnabled("ExportAc", hasSites);
    Restore1->setEnabled(true);
    Merge1->setEnabled(true);
    Import1->setEnabled(true);
    PasswordHealth1->setEnabled(true);
    Disconnect1->setEnabled(true);
    ActionLabelLinks->SetActionEnabled("LoginAc", true);
    SitePageControl->show();
    SiteDBGrid->show();
}

void TMainFrm::AllSitesQryBeforeClose(db::TDataSet& DataSet) {
    AllSitesQryBookMark = QString::fromStdString(DSFieldStr(DataSet, "Site"));
}

// SelCatAc goes off here but does not come back in AllSitesQryAfterOpen: RefreshCategoryTabs sets
// it once the categories are loaded.
void TMainFrm::AllSitesQryAfterClose(db::TDataSet&) {
    ActionLabelLinks->SetMultipleActionEnabled(
        {"AddAc", "ModAc", "DelAc", "GoToAc", "UserCpy", "PassCpy", "ViewAc", "URLCpy", "SelCatAc"},
        false);
    FindEd->setEnabled(false);
    FindLbl->setEnabled(false);
    ClearLnk->setEnabled(false);
    Password1->setEnabled(false);
    SiteDBGrid->hide();
    SitePageControl->hide();
    // In a temporary shutdown Tools1 and Disconnect1 stay usable while LoginAc is off, and the
    // test at the end leaves the panels as they are.
    if (TemporaryShutdown) {
        Tools1->setEnabled(true);
        Categories1->setEnabled(false);
        Backup1->setEnabled(false);
        Restore1->setEnabled(false);
        Merge1->setEnabled(false);
        Import1->setEnabled(false);
        PasswordHealth1->setEnabled(false);
        ActionLabelLinks->SetActionEnabled("ExportAc", false);
        Disconnect1->setEnabled(true);
        ActionLabelLinks->SetActionEnabled("LoginAc", false);
    } else {
        Tools1->setEnabled(false);
        ActionLabelLinks->SetActionEnabled("ExportAc", false);
        Categories1->setEnabled(false);
    }
    if (!session_.closedForCopy() && !TemporaryShutdown) {
        Panel3->hide();
        Panel1->setFixedHeight(LoginPanelHeight());
    }
}

} // namespace korvane
