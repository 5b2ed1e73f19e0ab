#pragma once

#include "korvane/SiteLocate.h"
#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PopupMenu2.h"
#include "korvane/dialogs/PopupMenu3.h"
#include "platform/ui/SystemTray.h"
#include "tests/korvane/SitesFixture.h"

namespace korvane::test {

// The main window with its sites on a desktop with a notification area.
class TrayFixture : public SitesFixture {
protected:
    // Opens the tray menu as a click on the icon does, and closes it again.
    static void popUpTrayMenu(TMainFrm& window) {
        window.TrayIcon1->contextMenu()->popup(QPoint(10, 10));
        window.TrayIcon1->contextMenu()->hide();
    }
    static void selectSite(TMainFrm& window, const std::string& site) {
        ASSERT_TRUE(LocateSite(*window.activeDataSet(), site)) << site;
    }

    ui::ScopedSystemTray tray{true};
};

} // namespace korvane::test
