#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "korvane/dialogs/PopupMenu3.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ActionList.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DragBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <string>

namespace korvane {

// What the navigator works on, all of it the main window's: the navigator's settings
// (kept and saved by the main window), the site list it shows, and the commands it runs.
struct TNavigatorLinks {
    int& NavTop;
    int& NavLeft;
    bool& NavFind;
    bool& NavStayOnTop;
    db::TDataSource& Sites;
    ui::TActionList& Actions;
    // Moves the shown site list to the first site that begins with Text.
    std::function<void(const std::string& Text)> FindSite;
    // The whole description of the current site.
    std::function<QString()> CurrentSite;
};

// The navigator: a very small window, kept at hand while the main window is hidden, that
// shows the current site, steps through the site list, finds a site by its first letters
// and runs the main window's site commands by keyboard and through its menu.
class TNavFrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int FormWidth = 93;
    static constexpr int HeightWithFind = 92;
    static constexpr int HeightWithoutFind = 67;

    TNavFrm(TNavigatorLinks links, TPopupMenu3Frm& menu);

    ui::DragBar* MovePnl;
    TMyLinkLabel* CloseLnk;
    QWidget* MenuPnl;
    TMyLinkLabel* MenuLnk;
    QWidget* Panel1;
    QLabel* NavLbl;
    QLineEdit* FindEd;
    TMyLinkLabel* ClearLnk;
    ui::TDBNavigator* SiteNavigator;
    ui::TActionList* ActionList1;
    ui::TAction *CloseAc, *CopyUserAc, *CopyPasswordAc, *CopyURLAc, *ViewSiteAc, *GoToAc;

    // Shows the navigator where it was last closed, on top or not and with or without the
    // find box, as the settings say.
    void Show();
    // The application gained or lost the focus.
    void AppActivated();
    void AppDeactivated();
    // The main window shows another site list: the find text runs again on it.
    void CategoryChange();
    // With the find box (height 92, the box enabled and focused) or without it (height 67).
    void ApplyFindLayout(bool findOn);
    void SetStayOnTop(bool onTop);
    // Places the menu below the navigator (above it at the bottom of the screen) and shows it.
    void MenuLnkClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createComponents();
    void createActions();
    void setActiveLook(bool active);
    // Runs the main window's named command, if it is enabled, with sender.
    void runMainCommand(const char* actionName, QObject* sender);

    TNavigatorLinks links_;
    TPopupMenu3Frm& menu_;
};

} // namespace korvane
