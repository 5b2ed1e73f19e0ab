/*
 * Shows the sites of one category as a tab page whose caption carries the row count. Opening the
 * data set fetches rows from the shared store when that is ready, else by the tab's own query,
 * then updates the caption and returns to the bookmarked site. Closing it saves that bookmark, so
 * a close and reopen keeps the user's place.
 */
#include "korvane/CatTab.h"

#include "korvane/LiteralCaption.h"
#include "korvane/SiteLocate.h"
#include "platform/os/ScopeGuard.h"

#include <QTabWidget>

namespace korvane {

QString CaptionWithCount(const QString& Name, int Count) {
    return Name + "  " + QString::number(Count);
}

// Undoes CaptionWithCount: "Banks  12" gives "Banks". It cuts at the first pair of blanks, so a
// name must not contain two in a row.
QString CaptionLabel(const QString& Caption) {
    const qsizetype blanks = Caption.indexOf("  ");
    return blanks < 0 ? Caption : Caption.left(blanks);
}

TCategoryTabSheet::TCategoryTabSheet(int Number, const std::string& Code,
                                     const std::string& CategoryName,
                                     const std::string& databaseName, QWidget* parent,
                                     const TSitesByCategory* shared)
    : QWidget(parent), FShared(shared), FCode(Code), FCategoryName(CategoryName) {
    setObjectName("CategoryTabSheet" + QString::number(Number));
    // The handlers and the query's parameter must be set before FSites.Open below, which already
    // uses them. The shared pointer is read again at each fetch and has to stay valid that long.
    FSites.Fetch = [this] { return FetchSites(); };
    FSites.AfterScroll = [this](db::TDataSet& dataSet) {
        if (AfterScroll)
            AfterScroll(dataSet);
    };
    FSites.BeforeClose = [this](db::TDataSet& dataSet) { BookMark = DSFieldStr(dataSet, "Site"); };
    FSites.AfterOpen = [this](db::TDataSet& dataSet) {
        FNumberOfRows = dataSet.RecordCount();
        SetCaption(CaptionWithCount(QString::fromStdString(FCategoryName), FNumberOfRows));
        if (!BookMark.empty())
            LocateSite(dataSet, BookMark);
    };
    FQuery.SetDatabaseName(databaseName);
    // The code reaches the statement as a value, never as SQL text.
    FQuery.SetSQL({"Select * from Passwords where Category = :Code order by site"});
    FQuery.ParamByName("Code").SetAsString(Code);
    FDataSource.SetDataSet(&FSites);
    FSites.Open();
    FInUse = true;
}

TSiteRows TCategoryTabSheet::FetchSites() {
    if (FShared && FShared->Ready())
        return FShared->RowsOf(FCode);
    FQuery.Open();
    const auto close = atScopeExit([this] { FQuery.Close(); });
    // The rows stay readable after the query closes.
    return SiteRowsOf(FQuery);
}

// Reloads the rows and moves to Site, or to the current row's site when none is given. The
// reopening first restores the bookmark, then the requested site overrides it; if that site is
// gone, the first row is chosen.
void TCategoryTabSheet::Refresh(const std::string& Site) {
    std::string site = Site;
    if (FSites.Active() && FSites.RecordCount() > 0) {
        FSites.Refresh();
        if (FSites.RecordCount() == 0)
            site.clear();
        else if (site.empty())
            site = DSFieldStr(FSites, "Site");
        FSites.Close();
    } else if (FSites.Active()) {
        FSites.Close();
    }
    FSites.Open();
    if (!site.empty() && !LocateSite(FSites, site))
        FSites.First();
    FInUse = true;
}

void TCategoryTabSheet::SetCaption(const QString& caption) {
    FCaption = caption;
    // Before the sheet is added to a tab widget there is no tab to rename, but FCaption keeps the
    // text.
    if (QTabWidget* tabs = pageControl())
        tabs->setTabText(tabs->indexOf(this), LiteralCaption(caption));
}

// Climbs the parents because QTabWidget puts its pages inside an inner stacked widget, so it is
// not their direct parent.
QTabWidget* TCategoryTabSheet::pageControl() const {
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(up))
            return tabs;
    return nullptr;
}

// Code "00" means the first page, which the loop therefore leaves out. A code that no tab has
// leaves the current page showing.
void ShowCategoryTab(QTabWidget& PageControl, const std::string& Code) {
    if (Code == "00") {
        PageControl.setCurrentIndex(0);
        return;
    }
    for (int i = 1; i < PageControl.count(); ++i)
        if (auto* tab = qobject_cast<TCategoryTabSheet*>(PageControl.widget(i));
            tab && tab->Code() == Code)
            PageControl.setCurrentIndex(i);
}

} // namespace korvane
