// The navigator and the two pop-up menus: made once with the window, filled from the
// current site and category.
#include "korvane/Main.h"
#include "korvane/SiteLocate.h"
#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PopupMenu2.h"
#include "korvane/dialogs/PopupMenu3.h"

namespace korvane {

// The two menus come first: the navigator's constructor is handed *PopupMenu3Frm, which must exist
// by then.
void TMainFrm::createNavigator() {
    PopupMenu2Frm = std::make_unique<TPopupMenu2Frm>(*ActionLabelLinks);
    PopupMenu3Frm = std::make_unique<TPopupMenu3Frm>(*ActionLabelLinks);
    NavFrm = std::make_unique<TNavFrm>(
        TNavigatorLinks{NavTop, NavLeft, NavFind, NavStayOnTop, DataSource1, *ActionList1,
                        [this](const std::string& text) {
                            // Tested at each call, because the active data set can change or be
                            // null long after this callback was made.
                            if (ActiveDataSet)
                                LocateSiteByPrefix(*ActiveDataSet, text);
                        },
                        [this] { return QString::fromStdString(ADSFieldStr("Site")); }},
        *PopupMenu3Frm);
    // Other buttons are ignored here; a right click passes its viewport position on to open the
    // site menu.
    SiteDBGrid->OnMouseDown = [this](QObject*, Qt::MouseButton button, ui::TShiftState, QPoint at) {
        if (button == Qt::RightButton)
            SiteDBGridMouseDown(at);
    };
}

// Show comes first, since UpdateNavigatorLabels does nothing while the navigator is hidden.
void TMainFrm::OpenNavigationExecute() {
    NavFrm->Show();
    UpdateNavigatorLabels();
}

// Labels are not kept up to date while the navigator is hidden, which is why opening it has to
// call this.
void TMainFrm::UpdateNavigatorLabels() {
    if (!NavFrm->isVisible())
        return;
    const QString site = QString::fromStdString(ADSFieldStr("Site"));
    // The label takes the first 20 characters and the tooltip the whole name: a site name of 26
    // characters loses its last 6 on the label only.
    NavFrm->NavLbl->setText(site.left(20));
    NavFrm->NavLbl->setToolTip(site);
    const QString category = CurrentCategoryLabel();
    PopupMenu3Frm->CategoryLbl->setText("Category: " + category.left(20));
    PopupMenu3Frm->CategoryLbl->setToolTip(category);
}

// At is relative to the grid's viewport, so it is mapped to the screen before the offset: a click
// at screen point (300, 200) puts the menu at (310, 213).
void TMainFrm::SiteDBGridMouseDown(const QPoint& At) {
    // Just right of and below the pointer, clear of it.
    PopupMenu2Frm->move(SiteDBGrid->viewport()->mapToGlobal(At) + QPoint(10, 13));
    PopupMenu2Frm->show();
}

} // namespace korvane
