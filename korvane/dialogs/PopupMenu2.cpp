/*
 * Builds the whole menu in its constructor as two strips of links, each link made with an object
 * name and the name of an action; the rest of its behaviour comes from TLinkPopup.
 */
#include "korvane/dialogs/PopupMenu2.h"

namespace korvane {

TPopupMenu2Frm::TPopupMenu2Frm(TActionLabelLinks& links)
    : TLinkPopup("PopupMenu2Frm", 199, 196, links) {
    // Positions restart at 0 in each strip, so a link put in the middle means renumbering the ones
    // after it.
    QFrame* sites = addStrip(152);
    NewSiteLnk2 = addLink(sites, 0, "NewSiteLnk2", "AddAc");
    EditSiteLnk2 = addLink(sites, 1, "EditSiteLnk2", "ModAc");
    DeleteSiteLnk2 = addLink(sites, 2, "DeleteSiteLnk2", "DelAc");
    GoToLnk2 = addLink(sites, 3, "GoToLnk2", "GoToAc");
    CopyUserLnk2 = addLink(sites, 4, "CopyUserLnk2", "UserCpy");
    CopyPasswordLnk2 = addLink(sites, 5, "CopyPasswordLnk2", "PassCpy");
    CopyURLLnk2 = addLink(sites, 6, "CopyURLLnk2", "UrlCpy");
    ViewSiteLnk2 = addLink(sites, 7, "ViewSiteLnk2", "ViewAc");
    QFrame* categories = addStrip(44);
    EditCategoriesLnk2 = addLink(categories, 0, "EditCategoriesLnk2", "EdCatAc");
    SelectNewCategoryLnk2 = addLink(categories, 1, "SelectNewCategoryLnk2", "SelCatAc");
}

} // namespace korvane
