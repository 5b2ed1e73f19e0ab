// The find box and the grid's own events.
#include "korvane/Main.h"
#include "korvane/SiteLocate.h"
#include "korvane/dialogs/Nav.h"

#include <QApplication>
#include <QKeyEvent>

namespace korvane {

void TMainFrm::FindEdChange() {
    if (ActiveDataSet)
        LocateSiteByPrefix(*ActiveDataSet, FindEd->text().toStdString());
}

// True means the key was used up here; false leaves it to the find box.
bool TMainFrm::FindEdKeyDown(int Key) {
    switch (Key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        SiteDBGrid->setFocus();
        // One press both leaves the box and reaches the grid. sendEvent delivers before it returns
        // and takes no ownership, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(SiteDBGrid, &press);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SiteDBGrid->setFocus();
        return true;
    default:
        return false;
    }
}

namespace {

bool byTab(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

} // namespace

// Both find boxes are emptied however focus leaves, but only Tab and Backtab let it go elsewhere
// than the grid.
void TMainFrm::FindEdExit(Qt::FocusReason reason) {
    FindEd->clear();
    NavFrm->FindEd->clear();
    if (isVisible() && !byTab(reason))
        SiteDBGrid->setFocus();
}

void TMainFrm::ClearBtnClick() {
    FindEd->clear();
}

// The counterpart of FindEdExit: unless tabbed away from, the grid hands focus to an enabled find
// box.
void TMainFrm::SiteDBGridExit(Qt::FocusReason reason) {
    if (FindEd->isEnabled() && !byTab(reason))
        FindEd->setFocus();
}

void TMainFrm::GoToLnk1Click() {
    if (GoToLnk->isEnabled())
        GoToAc->trigger();
}

} // namespace korvane
