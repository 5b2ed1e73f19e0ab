#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogFrame.h"

#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <functional>
#include <string>

namespace korvane {

class TDataModules;
class TNameValuePairs;

enum class TSiteSortOrder { ssoSite, ssoCategory };

// Puts many sites into one category in one step: the user picks a category, selects sites
// in a grid of every site with its category, and confirms. The selected sites move
// together or, after a failure, none of them does.
class TMultiSiteCatFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    // categories are the main window's code/label pairs; they and modules must outlive the
    // window.
    TMultiSiteCatFrm(TDataModules& modules, const TNameValuePairs& categories,
                     QWidget* parent = nullptr);
    ~TMultiSiteCatFrm() override;

    // The labels offered, in the order of the code/label pairs.
    QStringList Labels;
    // At least one move was made during this showing.
    bool ChangesMade = false;
    // Kept from one showing to the next.
    TSiteSortOrder SiteSortOrder = TSiteSortOrder::ssoSite;
    // The site to put the grid's cursor on after the next reload; empty for none.
    std::string SiteBookMark;
    // Sets the category of one site, inside the transaction of a move. Runs the update
    // statement unless replaced; a test replaces it to make a move fail halfway.
    std::function<void(const std::string& Code, const std::string& Site)> UpdateSiteCategory;

    QWidget* TopPnl;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QListWidget* CategoriesLb;
    TMyLinkLabel *CancelLnk, *SaveChangesLnk;
    ui::TDBGrid* SiteGrid;
    db::TDataSource CatLabelSrc;

    void CategoriesLbClick();
    void SiteGridTitleClick(int Column);
    void SaveChangesLnkClick();
    void CancelLnkClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ReloadGrid();
    void FitSiteColumn();
    void SetControlStates();
    void runUpdateStatement(const std::string& Code, const std::string& Site);

    TDataModules& modules_;
    const TNameValuePairs& categories_;
};

} // namespace korvane
