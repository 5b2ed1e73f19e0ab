#pragma once

#include "korvane/dialogs/LinkPopup.h"

#include <QCheckBox>
#include <QLabel>
#include <functional>

namespace korvane {

// The navigator's menu: the site commands of the main window, the navigator's two options,
// the current category with its command, and closing the navigator.
class TPopupMenu3Frm : public TLinkPopup {
    Q_OBJECT
public:
    explicit TPopupMenu3Frm(TActionLabelLinks& links);

    // The navigator's options as they were when the menu opened; the check boxes show them.
    bool FindOn = true;
    bool StayOnTop = true;

    TMyLinkLabel *CopyUserLnk3, *CopyPasswordLnk3, *CopyURLLnk3, *GoToLnk3, *ViewSiteLnk3,
        *EditSiteLnk3, *NewSiteLnk3, *GeneratePasswordLnk3;
    QCheckBox *Find1, *StayOnTop1;
    QLabel* CategoryLbl;
    TMyLinkLabel *SelectNewCategoryLnk3, *CloseNavigatorLnk;

    // Run after the menu has closed itself, with the option's new state.
    std::function<void(bool On)> OnFindChange;
    std::function<void(bool On)> OnStayOnTopChange;
    // "Close Navigator": run after the menu has closed itself.
    std::function<void()> OnCloseNavigator;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Find1Click();
    void StayOnTop1Click();
    void CloseNavigatorLnkClick();
};

} // namespace korvane
