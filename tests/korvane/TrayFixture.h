#pragma once

#include "korvane/SiteLocate.h"
#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PopupMenu2.h"
#include "korvane/dialogs/PopupMenu3.h"
#include "platform/os/Collation.h"
#include "platform/ui/SystemTray.h"
#include "tests/korvane/MainFrmFixture.h"

namespace korvane::test {

struct TestSite {
    std::string site, userName = "", password = "", url = "", category = "00";
};

// The main window on a desktop with a notification area, logged in on sites of its own.
class TrayFixture : public MainFrmFixture {
protected:
    TrayFixture() { setCollationLocale("en_US"); }

    std::unique_ptr<TMainFrm>
    openWith(const std::vector<TestSite>& sites,
             const std::vector<std::pair<std::string, std::string>>& categories = {}) {
        makeDatabase("pw");
        auto window = start();
        logIn(*window, "pw");
        EXPECT_TRUE(modules.DataMod.Connected());
        TPasswordMod& passwords = modules.PasswordMod;
        for (const TestSite& row : sites) {
            passwords.Insert();
            passwords.SetSite(row.site);
            passwords.SetUserName(row.userName);
            passwords.SetPassword(row.password);
            passwords.SetURL(row.url);
            passwords.SetCategory(row.category);
            passwords.Post();
        }
        TCategoryTMod& table = modules.CategoryTMod;
        table.Open();
        for (const auto& [code, label] : categories) {
            table.Insert();
            table.SetCode(code);
            table.SetLabelTxt(label);
            table.Post();
        }
        table.Close();
        window->RefreshSiteLists();
        return window;
    }
    // Opens the tray menu as a click on the icon does, and closes it again.
    static void popUpTrayMenu(TMainFrm& window) {
        window.TrayIcon1->contextMenu()->popup(QPoint(10, 10));
        window.TrayIcon1->contextMenu()->hide();
    }
    static void selectSite(TMainFrm& window, const std::string& site) {
        ASSERT_TRUE(LocateSite(*window.ActiveDataSet, site)) << site;
    }

    ui::ScopedSystemTray tray{true};
};

} // namespace korvane::test
