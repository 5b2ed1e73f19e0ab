/*
 * Moves a batch of sites into one category from a grid that joins Passwords with Categories. Each
 * showing refills the category list and opens the joined query; choosing a category enables the
 * grid, and choosing rows as well enables the save link. Saving walks the selected bookmarks
 * inside one transaction, writes each site through UpdateSiteCategory, and then reloads the grid
 * on the last site moved. The joined dataset belongs to modules_, not to the window, so done
 * closes it and the next showing opens it afresh.
 */
#include "korvane/dialogs/MultiSiteCat.h"

#include "korvane/NameValuePairs.h"
#include "korvane/SiteLocate.h"
#include "korvane/data/DataModules.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Placed.h"
#include "platform/ui/UiServices.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// The join is an inner one: a password whose Category matches no code in Categories gives no row
// and cannot be selected here.
const char* const bySite = "Select p.Site, c.Label from Passwords p, Categories c where "
                           "p.Category = c.code order by p.Site";
// Site is the second key, so the sites within one category still stand in site order.
const char* const byCategory = "Select p.Site, c.Label from Passwords p, Categories c where "
                               "p.Category = c.code order by c.Label,p.Site";

// The grid is not redrawn while the rows are walked.
class ControlsDisabled {
public:
    // The destructor gives the matching EnableControls, so the grid comes back even when a
    // statement throws halfway through the walk.
    explicit ControlsDisabled(db::TDataSet& rows) : rows_(rows) { rows_.DisableControls(); }
    ~ControlsDisabled() { rows_.EnableControls(); }
    // A copy would call EnableControls a second time for a single DisableControls.
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    db::TDataSet& rows_;
};

// Three roles are set because Qt widgets differ in the one they draw with: item views take Text,
// labels WindowText and headers ButtonText. SetControlStates can so use one call for the grid and
// its header alike.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Text, colour);
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::ButtonText, colour);
    widget->setPalette(colours);
}

} // namespace

TMultiSiteCatFrm::TMultiSiteCatFrm(TDataModules& modules, const TNameValuePairs& categories,
                                   QWidget* parent)
    : ui::TDialogFrame(parent), modules_(modules), categories_(categories) {
    setObjectName("MultiSiteCatFrm");
    setWindowTitle("Select a New Category");
    setFixedSize(430, 591);
    UpdateSiteCategory = [this](const std::string& Code, const std::string& Site) {
        runUpdateStatement(Code, Site);
    };

    auto* body = new QVBoxLayout(MainPnl);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    TopPnl = new QWidget(MainPnl);
    TopPnl->setObjectName("TopPnl");
    TopPnl->setFixedHeight(196);
    TopPnl->setAutoFillBackground(true);
    QPalette strip = TopPnl->palette();
    strip.setColor(QPalette::Window, ui::clGradientInactiveCaption());
    TopPnl->setPalette(strip);
    body->addWidget(TopPnl);

    Label1 = ui::placed(new QLabel("1. Select Category to put Sites in:", TopPnl), "Label1",
                        {8, 4, 300, 14});
    CategoriesLb = ui::placed(new QListWidget(TopPnl), "CategoriesLb", {8, 20, 217, 114});
    CategoriesLb->setSelectionMode(QAbstractItemView::SingleSelection);
    ui::nameBy(*Label1, *CategoriesLb, "Category to put the sites in");
    CancelLnk = ui::placed(new TMyLinkLabel(TopPnl), "CancelLnk", {340, 20, 70, 14});
    CancelLnk->setCaption("Cancel");
    Label2 = ui::placed(new QLabel("2. In the grid below, Hold down the Shift or the Ctrl key and "
                                   "click for each site you want to select.",
                                   TopPnl),
                        "Label2", {8, 138, 410, 28});
    Label2->setWordWrap(true);
    Label3 = ui::placed(new QLabel("3. ", TopPnl), "Label3", {8, 166, 14, 14});
    SaveChangesLnk = ui::placed(new TMyLinkLabel(TopPnl), "SaveChangesLnk", {22, 166, 220, 14});
    SaveChangesLnk->setCaption("Add Selected Sites to Category");
    Label4 = ui::placed(new QLabel("Click column title to sort sites by that column.", TopPnl),
                        "Label4", {8, 180, 300, 14});
    for (TMyLinkLabel* label : {CancelLnk, SaveChangesLnk})
        label->setCommonFonts();

    SiteGrid = new ui::TDBGrid(MainPnl);
    SiteGrid->setObjectName("SiteGrid");
    SiteGrid->SetMultiSelect(true);
    SiteGrid->SetColumns({{"Site", "Site Description", 50}, {"Label", "Category", 25}});
    SiteGrid->setAccessibleName("Sites to put in the category");
    body->addWidget(SiteGrid, 1);

    setKeyLinks(SaveChangesLnk, {CancelLnk});
    CancelLnk->OnClick = [this](QObject*) { CancelLnkClick(); };
    SaveChangesLnk->OnClick = [this](QObject*) { SaveChangesLnkClick(); };
    SiteGrid->OnTitleClick = [this](int column) { SiteGridTitleClick(column); };
    connect(CategoriesLb, &QListWidget::itemSelectionChanged, this,
            ui::guarded([this] { CategoriesLbClick(); }));
    // This binds to the selection model the grid has now. Qt makes a new one when setModel is
    // called on a view, so code that swaps the grid's model has to connect again or the save link
    // stops following the selection.
    connect(SiteGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            ui::guarded([this] { SetControlStates(); }));
    CatLabelSrc.SetDataSet(&modules_.CatLabelMod.DataSet());
}

TMultiSiteCatFrm::~TMultiSiteCatFrm() {
    // The grid outlives the window's own members.
    SiteGrid->SetDataSource(nullptr);
}

void TMultiSiteCatFrm::showEvent(QShowEvent* event) {
    ui::TDialogFrame::showEvent(event);
    ui::runHandler([this] { FormShow(); });
}

// Clears what an earlier showing left behind, all but SiteSortOrder. SiteBookMark has to be empty
// before ReloadGrid, which would otherwise look for a site from the last showing.
void TMultiSiteCatFrm::FormShow() {
    SiteGrid->SetDataSource(&CatLabelSrc);
    ChangesMade = false;
    Labels.clear();
    CategoriesLb->clear();
    CancelLnk->setCaption("Cancel");
    // The value of a pair is the label shown and its name is the category code;
    // SaveChangesLnkClick goes back from label to code with GetName.
    for (int pair = 0; pair < categories_.Count(); ++pair)
        Labels << QString::fromStdString(categories_.GetValue(pair));
    CategoriesLb->addItems(Labels);
    CategoriesLb->clearSelection();
    SiteBookMark.clear();
    ReloadGrid();
}

// Every change of order or content comes through here: close, choose the statement, open, find the
// remembered site, then fit the columns and work out the enabled states for the new rows.
void TMultiSiteCatFrm::ReloadGrid() {
    TCatLabelMod& joined = modules_.CatLabelMod;
    if (joined.Active())
        joined.Close();
    joined.SetSQLText(SiteSortOrder == TSiteSortOrder::ssoSite ? bySite : byCategory);
    joined.Open();
    // The braces end the guard before the columns are measured, so the grid is live again by then.
    if (!SiteBookMark.empty()) {
        ControlsDisabled walking(joined.DataSet());
        LocateSite(joined.DataSet(), SiteBookMark);
    }
    // The bookmark serves one reload. Left in place, it would pull the cursor back to the same
    // site at the next click on a column title.
    SiteBookMark.clear();
    FitSiteColumn();
    SetControlStates();
}

// The columns' widths in characters may pass the grid in a font wider than the one they were
// chosen for: the site column gives up what the category column needs, so both show whole.
void TMultiSiteCatFrm::FitSiteColumn() {
    // FormShow runs while the window is being shown, when a layout may still be pending;
    // activating it first makes the viewport width below the real one.
    MainPnl->layout()->activate();
    // With a viewport of 400 and a category column of 150, room is 250, so a site column of 350
    // shrinks to 250. In a viewport of 200 room would be 50, and the category column's 150 is used
    // instead to keep the site names readable.
    const int room = SiteGrid->viewport()->width() - SiteGrid->columnWidth(1);
    if (SiteGrid->columnWidth(0) > room)
        SiteGrid->setColumnWidth(0, std::max(room, SiteGrid->columnWidth(1)));
}

// Works out everything from the two current selections rather than from what changed, so it can be
// called after any event. The grid needs a category; the save link needs a category and at least
// one selected row.
void TMultiSiteCatFrm::SetControlStates() {
    const bool chosen = !CategoriesLb->selectedItems().isEmpty();
    SiteGrid->setEnabled(chosen);
    const QColor text = chosen ? ui::clWindowText() : ui::clGrayText();
    setTextColour(SiteGrid, text);
    setTextColour(SiteGrid->horizontalHeader(), text);
    SaveChangesLnk->setEnabled(chosen && SiteGrid->selectionModel()->hasSelection());
}

void TMultiSiteCatFrm::CategoriesLbClick() {
    SetControlStates();
}

void TMultiSiteCatFrm::SiteGridTitleClick(int Column) {
    // Column 1 is the category, as given to SetColumns; another index sorts by site. Clicking the
    // same title twice gives the same order, not the reverse.
    SiteSortOrder = Column == 1 ? TSiteSortOrder::ssoCategory : TSiteSortOrder::ssoSite;
    ReloadGrid();
}

void TMultiSiteCatFrm::SaveChangesLnkClick() {
    const QList<QListWidgetItem*> chosen = CategoriesLb->selectedItems();
    if (chosen.isEmpty())
        return;
    const QString label = chosen.front()->text();
    if (!ui::services().confirm("Are you sure you want to change the selected sites' category to " +
                                label + "?"))
        return;
    // Turns the chosen label back into its code. When GetName gives an empty string, the sites are
    // stored under "00" instead.
    std::string code = categories_.GetName(label.toStdString());
    if (code.empty())
        code = "00";

    // The selection is read into a list before the walk, so the loop has a fixed set to work
    // through while GotoBookmark moves the dataset's cursor.
    const std::vector<db::TBookmark> selected = SiteGrid->SelectedBookmarks();
    db::TDataSet& rows = modules_.CatLabelMod.DataSet();
    // One transaction: after a failure no site has moved.
    modules_.DataMod.StartTransaction();
    try {
        // Declared inside the try block so that, on an exception, controls are enabled again
        // before the handler rolls back and shows its message.
        ControlsDisabled walking(rows);
        for (size_t i = 0; i < selected.size(); ++i) {
            rows.GotoBookmark(selected[i]);
            const std::string site = DSFieldStr(rows, "Site");
            // With three sites selected, i is 2 at the third, and that one is remembered for
            // ReloadGrid. It is set before the update runs, which is why the handler has to clear
            // it.
            if (i + 1 == selected.size())
                SiteBookMark = site;
            UpdateSiteCategory(code, site);
        }
        // Commit stands inside the try block, so a commit that throws is rolled back and reported
        // like a failed update.
        modules_.DataMod.Commit();
    } catch (const std::exception& error) {
        modules_.DataMod.Rollback();
        SiteBookMark.clear();
        ui::services().showError(
            "The selected sites were not moved; every site keeps its category.\n\n" +
            QString::fromStdString(error.what()));
        // ChangesMade is left as it was: if an earlier move in this showing succeeded, closing
        // still reports mrOk.
        return;
    }
    ChangesMade = true;
    CancelLnk->setCaption("Close");
    ReloadGrid();
}

// Uses RunTimeMod rather than the joined query, which stays open under the walk with its
// bookmarks. The values are bound as parameters, so a quote in a site name needs no escaping. Each
// Passwords row with that Site is changed.
void TMultiSiteCatFrm::runUpdateStatement(const std::string& Code, const std::string& Site) {
    TRunTimeMod& runTime = modules_.RunTimeMod;
    runTime.SetSQLText("Update Passwords set Category = :Code where Site = :Site");
    runTime.Params().ParamByName("Code").SetAsString(Code);
    runTime.Params().ParamByName("Site").SetAsString(Site);
    runTime.ExecSQL();
    runTime.Close();
}

// The link closes the window both before and after a move; the result tells the caller whether any
// category was changed.
void TMultiSiteCatFrm::CancelLnkClick() {
    done(ChangesMade ? ui::mrOk : ui::mrCancel);
}

// Undoes what FormShow opened and filled, before the base ends the dialog.
void TMultiSiteCatFrm::done(int result) {
    modules_.CatLabelMod.Close();
    CategoriesLb->clear();
    ui::TDialogFrame::done(result);
}

} // namespace korvane
