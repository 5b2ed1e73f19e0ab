/*
 * Builds the navigator's menu out of four strips of links and check boxes and reports choices
 * through callbacks. The opener sets FindOn and StayOnTop before showing; showEvent copies them to
 * the boxes, and an option's handler acts only when its box differs from its field. The handlers
 * close the menu first and then run their callback if one is set.
 */
#include "korvane/dialogs/PopupMenu3.h"

#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Font.h"
#include "platform/ui/Placed.h"

namespace korvane {

// The strips of 152, 44, 44 and 26 add up to the 266 passed to the base, so a changed strip needs
// that figure changed too.
TPopupMenu3Frm::TPopupMenu3Frm(TActionLabelLinks& links)
    : TLinkPopup("PopupMenu3Frm", 223, 266, links) {
    QFrame* sites = addStrip(152);
    CopyUserLnk3 = addLink(sites, 0, "CopyUserLnk3", "UserCpy");
    CopyPasswordLnk3 = addLink(sites, 1, "CopyPasswordLnk3", "PassCpy");
    CopyURLLnk3 = addLink(sites, 2, "CopyURLLnk3", "URLCpy");
    GoToLnk3 = addLink(sites, 3, "GoToLnk3", "GoToAc");
    ViewSiteLnk3 = addLink(sites, 4, "ViewSiteLnk3", "ViewAc");
    EditSiteLnk3 = addLink(sites, 5, "EditSiteLnk3", "ModAc");
    NewSiteLnk3 = addLink(sites, 6, "NewSiteLnk3", "AddAc");
    GeneratePasswordLnk3 = addLink(sites, 7, "GeneratePasswordLnk3", "GenPassAc");
    // Yellow is unreadable on the light panels (1.2:1): there these links press in the links'
    // red, underlined as the yellow was.
    const ui::TFont yellowPressed = ui::styledFont(
        ui::tahoma8(), ui::darkPalette() ? QColor(Qt::yellow) : ui::linkPressedColor(),
        ui::fsUnderline);
    for (TMyLinkLabel* link : {EditSiteLnk3, NewSiteLnk3, GeneratePasswordLnk3})
        link->setMouseDownFont(yellowPressed);

    QFrame* options = addStrip(44);
    Find1 = ui::placed(new QCheckBox("Find control", options), "Find1", {8, 3, 200, 18});
    StayOnTop1 = ui::placed(new QCheckBox("Stay On Top", options), "StayOnTop1", {8, 22, 200, 18});
    connect(Find1, &QCheckBox::toggled, this, ui::guarded([this] { Find1Click(); }));
    connect(StayOnTop1, &QCheckBox::toggled, this, ui::guarded([this] { StayOnTop1Click(); }));

    QFrame* category = addStrip(44);
    CategoryLbl = new QLabel("Category:", category);
    CategoryLbl->setObjectName("CategoryLbl");
    QFont bold = ui::tahoma8();
    bold.setBold(true);
    CategoryLbl->setFont(bold);
    CategoryLbl->setGeometry(8, 4, 207, 16);
    SelectNewCategoryLnk3 = addLink(category, 1, "SelectNewCategoryLnk3", "SelCatAc");

    QFrame* closing = addStrip(26);
    // This link is made without the fourth argument the others pass, so its caption and click are
    // set here.
    CloseNavigatorLnk = addLink(closing, 0, "CloseNavigatorLnk");
    CloseNavigatorLnk->setCaption("Close Navigator (Ctrl+X)");
    CloseNavigatorLnk->OnClick = [this](QObject*) { CloseNavigatorLnkClick(); };
}

void TPopupMenu3Frm::showEvent(QShowEvent* event) {
    // The boxes take the fields' values; their handlers see no change and do nothing.
    Find1->setChecked(FindOn);
    StayOnTop1->setChecked(StayOnTop);
    TLinkPopup::showEvent(event);
}

void TPopupMenu3Frm::Find1Click() {
    // With FindOn true, clearing the box gives false against true: the menu closes, FindOn turns
    // false and OnFindChange gets false.
    if (Find1->isChecked() == FindOn)
        return;
    close();
    FindOn = Find1->isChecked();
    if (OnFindChange)
        OnFindChange(FindOn);
}

void TPopupMenu3Frm::StayOnTop1Click() {
    if (StayOnTop1->isChecked() == StayOnTop)
        return;
    close();
    // Stored before the callback runs, so the field and the box agree again by then.
    StayOnTop = StayOnTop1->isChecked();
    if (OnStayOnTopChange)
        OnStayOnTopChange(StayOnTop);
}

void TPopupMenu3Frm::CloseNavigatorLnkClick() {
    close();
    // Calling an empty std::function would throw, so without a callback the menu just closes.
    if (OnCloseNavigator)
        OnCloseNavigator();
}

} // namespace korvane
