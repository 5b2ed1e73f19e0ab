#pragma once

#include "korvane/dialogs/LinkPopup.h"

namespace korvane {

// The site grid's right-click menu: the site commands and the category commands of the
// main window.
class TPopupMenu2Frm : public TLinkPopup {
    Q_OBJECT
public:
    explicit TPopupMenu2Frm(TActionLabelLinks& links);

    TMyLinkLabel *NewSiteLnk2, *EditSiteLnk2, *DeleteSiteLnk2, *GoToLnk2, *CopyUserLnk2,
        *CopyPasswordLnk2, *CopyURLLnk2, *ViewSiteLnk2;
    TMyLinkLabel *EditCategoriesLnk2, *SelectNewCategoryLnk2;
};

} // namespace korvane
