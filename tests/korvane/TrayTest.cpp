/*
 * Drives the main window through its tray icon, the message of a second start, the end of the
 * desktop session and the grid's pop-up menus, and checks what is shown, enabled and written. Each
 * test opens a window through the fixture, acts on its actions and widgets directly, then reads
 * their state back. The fixture's scripted object answers the dialogs and records their names and
 * the clipboard, so an answer is set before the action that needs it. Item states in the tray menu
 * are mostly read after popUpTrayMenu, which opens and closes the menu first.
 */
#include "korvane/OneCopy.h"
#include "platform/os/Files.h"
#include "tests/korvane/TrayFixture.h"

#include <QSignalSpy>
#include <atomic>
#include <thread>

namespace korvane {
namespace {

using TrayTest = test::TrayFixture;

// Takes one window through the close box, the minimise box and the menu item in turn. The caption
// of HideShowKorvane1 has to change with every hide and show, as the same item does both.
TEST_F(TrayTest, CloseBoxHidesToTheTrayAndShowBringsTheWindowBackWithItsBorder) {
    auto window = openWith({{"Bank"}});
    window->SetClientSize(600, 400);
    QSignalSpy closed(window.get(), &TMainFrm::Closed);
    EXPECT_EQ(window->HideShowKorvane1->text(), "&Hide Korvane");

    // QWidget::close() returns false when the window refuses the close event. The refusal turns
    // the close into a hide, so Closed is not emitted and the vault stays connected.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->HiddenToTray());
    EXPECT_EQ(window->HideShowKorvane1->text(), "S&how Korvane");
    EXPECT_TRUE(modules.DataMod.Connected()) << "hiding keeps the user logged in";
    EXPECT_EQ(closed.count(), 0);

    window->HideShowKorvane1->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->FixedBorder()) << "the sizeable border of the site list comes back";
    EXPECT_EQ(window->ClientWidth(), 600);
    EXPECT_EQ(window->ClientHeight(), 400);
    EXPECT_EQ(window->HideShowKorvane1->text(), "&Hide Korvane");

    // The minimise box hides too; a double click on the icon shows the window again.
    window->showMinimized();
    // Pending events run before the check, so that work the minimising left in the event queue is
    // done by then.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->HideShowKorvane1->text(), "S&how Korvane");
    // The icon's signal is emitted by hand, so no real click is needed. Trigger is Qt's reason for
    // a single click.
    emit window->TrayIcon1->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window->isVisible()) << "a single click does nothing";
    emit window->TrayIcon1->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->FixedBorder());

    // At the login panel the window keeps its fixed border.
    window->LoginBtn->click();
    ASSERT_TRUE(window->FixedBorder());
    // The first trigger hides the window and the second shows it. The border and height must then
    // be the login panel's, not the sizeable border and the 400 of the site list.
    window->HideShowKorvane1->trigger();
    EXPECT_FALSE(window->isVisible());
    window->HideShowKorvane1->trigger();
    EXPECT_TRUE(window->FixedBorder());
    EXPECT_EQ(window->ClientHeight(), window->LoginClientHeight());
    EXPECT_EQ(closed.count(), 0);
    // Hiding, showing and logging out write no settings; the test without a notification area
    // shows that Exit does.
    EXPECT_FALSE(fileExists(file("kv.ini")));
}

TEST_F(TrayTest, TrayMenuFollowsTheCurrentSiteAndTheWindowState) {
    auto window = openWith(
        {{"A & B Savings Bank of the North", "ann", "pw1", "a.example"}, {"No user", "", "pw2"}},
        {{"01", "Money & Co"}});
    // The lambda runs at once and gives one line for each item: object name, "=", caption, then a
    // tab and the shortcut if there is one. Exit1 has no shortcut, so its line ends with the
    // caption.
    const QStringList captions = [&] {
        QStringList texts;
        for (QAction* item : window->PopupMenu1->actions())
            if (!item->isSeparator())
                // The shortcut is the item's own, shown by the menu, not part of its name.
                texts << item->objectName() + "=" + item->text() +
                             (item->shortcut().isEmpty()
                                  ? QString()
                                  : "\t" + item->shortcut().toString(QKeySequence::NativeText));
        return texts;
    }();
    // The lists must match in order as well as content, so moving or adding an item means changing
    // this one. It is taken before the first pop-up, and Site1 has no site name yet.
    EXPECT_EQ(
        captions,
        QStringList({"Site1=Si&te:", "Copytheusername2=Copy the &user name\tCtrl+N",
                     "Copythepassword2=Copy the &password\tCtrl+P",
                     "CopytheURL2=Copy the UR&L\tCtrl+U", "Gotothesite2=G&o to this site\tCtrl+G",
                     "ViewSiteInformation1=&View Site Information...\tCtrl+I",
                     "Editthissite1=&Edit this site...\tCtrl+E",
                     "Addanewsite2=&Add a new site...\tCtrl+A",
                     "GenerateaSitePassword1=&Generate a Site Password...\tCtrl+S",
                     "Category1=&Category: All Sites", "SelectNewCategory2=&Select New Category...",
                     "HideShowKorvane1=&Hide Korvane",
                     "OpenNavigationControl1=Open &Navigation Control", "Exit1=E&xit Korvane"}));

    selectSite(*window, "A & B Savings Bank of the North");
    popUpTrayMenu(*window);
    EXPECT_TRUE(window->Site1->isVisible());
    // The caption keeps the first 20 characters of the name, "A & B Savings Bank o", and only then
    // doubles the "&", which Qt would otherwise take as a shortcut mark. The tool tip has the
    // whole name with a single "&".
    EXPECT_EQ(window->Site1->text(), "Si&te: A && B Savings Bank o");
    EXPECT_EQ(window->Site1->toolTip(), "A & B Savings Bank of the North");
    EXPECT_FALSE(window->OpenNavigationControl1->isEnabled()) << "the window is shown";
    EXPECT_TRUE(window->Category1->isVisible());
    EXPECT_TRUE(window->Copytheusername2->isEnabled());
    EXPECT_TRUE(window->Gotothesite2->isEnabled());

    window->HideShowExecute();
    popUpTrayMenu(*window);
    EXPECT_TRUE(window->OpenNavigationControl1->isEnabled());
    EXPECT_TRUE(window->HideShowKorvane1->isEnabled());

    // A site without a user name: nothing to copy, no navigator.
    selectSite(*window, "No user");
    popUpTrayMenu(*window);
    // This row has only a name and a password, so copying the password is the one command of these
    // four that stays enabled.
    EXPECT_FALSE(window->Copytheusername2->isEnabled());
    EXPECT_TRUE(window->Copythepassword2->isEnabled());
    EXPECT_FALSE(window->CopytheURL2->isEnabled());
    EXPECT_FALSE(window->Gotothesite2->isEnabled());
    // The window is still hidden here, so it is the site that disables the item, not the window
    // state as in the first check.
    EXPECT_FALSE(window->OpenNavigationControl1->isEnabled());

    // The category item names the current tab, "&" shown as itself.
    for (int i = 0; i < window->SitePageControl->count(); ++i)
        if (window->SitePageControl->tabText(i).startsWith("Money"))
            window->SitePageControl->setCurrentIndex(i);
    // No pop-up comes between the tab change and this check, so the caption must already be right
    // without one. The loop looks for the tab by "Money" alone and so does not depend on how the
    // tab writes its "&".
    EXPECT_EQ(window->Category1->text(), "&Category: Money && Co");
    EXPECT_EQ(window->Category1->toolTip(), "Money & Co");

    // While a dialog owns the user's attention the window cannot be shown from the tray.
    window->setModalFormVisible(true);
    // Only the flag is set; no dialog is open. It must be cleared again, or the item would stay
    // disabled for the checks that follow.
    popUpTrayMenu(*window);
    EXPECT_FALSE(window->HideShowKorvane1->isEnabled());
    window->setModalFormVisible(false);

    // Logged out: nothing about a site.
    window->HideShowExecute();
    // The window has been hidden since the first HideShowExecute, so the call above shows it again
    // before the button logs out.
    window->LoginBtn->click();
    popUpTrayMenu(*window);
    EXPECT_EQ(window->Site1->text(), "Si&te:");
    EXPECT_EQ(window->Category1->text(), "&Category:");
    EXPECT_FALSE(window->OpenNavigationControl1->isEnabled());
    EXPECT_TRUE(window->HideShowKorvane1->isEnabled());
    for (QAction* command : {window->Copytheusername2, window->Editthissite1, window->Addanewsite2})
        EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
    EXPECT_TRUE(window->Exit1->isEnabled());
}

TEST_F(TrayTest, WhileADialogIsOpenTheTrayCannotShowTheWindowAndItsCommandsAreDropped) {
    auto window = openWith({{"Bank", "bob", "pw"}});
    window->HideShowExecute();
    bool checked = false;
    // The answer is set before the trigger that opens the editor and runs while the editor is
    // open. A tray command that got through would add a second name to modalForms.
    scripted.answerModal([&](QDialog& editor) {
        popUpTrayMenu(*window);
        EXPECT_FALSE(window->HideShowKorvane1->isEnabled());
        window->Addanewsite2->trigger();
        window->ViewSiteInformation1->trigger();
        window->GenerateaSitePassword1->trigger();
        checked = true;
        editor.done(ui::mrCancel);
    });
    window->Addanewsite2->trigger();
    // Without this, an answer that never ran would skip its checks and the test could still pass.
    EXPECT_TRUE(checked);
    EXPECT_EQ(scripted.modalForms, QStringList{"EditFrm"}) << "no second dialog";
    EXPECT_FALSE(window->viewFormVisible());
    EXPECT_FALSE(window->isVisible());

    popUpTrayMenu(*window);
    EXPECT_TRUE(window->HideShowKorvane1->isEnabled());
    // With the editor closed the commands work again, even though the window is still hidden.
    window->Copythepassword2->trigger();
    EXPECT_EQ(scripted.clipboard, "pw");
}

TEST_F(TrayTest, ASecondStartShowsTheHiddenWindowOrBringsItForward) {
    auto window = openWith({{"Bank"}});
    const QString path = QString::fromStdString(folder.path());
    // The server is declared after the window and so destroyed before it; its handler holds a
    // reference to the window and must not outlive it.
    OneCopyServer running(path, [&](int message, int wParam, int lParam) {
        window->ActivateFromOtherCopy(message, wParam, lParam);
    });
    ASSERT_TRUE(running.isListening());
    // The sender has its own thread, so that this one can run the event loop while the answer is
    // awaited. The atomic answer starts at -1, meaning none yet. The wait uses EXPECT, not ASSERT,
    // because an early return would skip join(), and destroying a joinable std::thread ends the
    // program.
    const auto secondStart = [&] {
        std::atomic<int> answer = -1;
        std::thread second(
            [&] { answer = OneCopy::sendToRunningCopy(path, WM_KORVANE_ACTIVATE, 1, 1); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer != -1; }, 10000));
        second.join();
        EXPECT_EQ(answer, 1);
    };

    window->close();
    ASSERT_FALSE(window->isVisible());
    secondStart();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->FixedBorder());
    EXPECT_EQ(window->HideShowKorvane1->text(), "&Hide Korvane");

    // Shown already: it stays shown.
    secondStart();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(TrayTest, WithoutANotificationAreaTheWindowIsMinimisedInsteadOfHidden) {
    // Overrides the fixture's own tray, which reports a notification area. It comes before
    // openWith so that the window starts without one.
    ui::ScopedSystemTray noTray(false);
    auto window = openWith({{"Bank"}});
    QSignalSpy closed(window.get(), &TMainFrm::Closed);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible()) << "nothing could bring a hidden window back";
    EXPECT_TRUE(window->isMinimized());
    // True although the window is still visible: it tells that the window was put away, not that
    // it left the screen.
    EXPECT_TRUE(window->HiddenToTray());
    EXPECT_EQ(closed.count(), 0);

    // A second start (or the task bar) restores it; Exit ends the program.
    window->ActivateFromOtherCopy(WM_KORVANE_ACTIVATE, 1, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    window->showMinimized();
    QCoreApplication::processEvents();
    // The same call hides the window in the first test; without a notification area it stays
    // visible and minimised.
    EXPECT_TRUE(window->isVisible() && window->isMinimized());
    window->showNormal();
    EXPECT_FALSE(window->FixedBorder());
    EXPECT_EQ(window->HideShowKorvane1->text(), "&Hide Korvane");
    // Unlike the refused close above, Exit emits Closed and writes the settings.
    window->ExitAc->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(fileExists(file("kv.ini")));
}

// Closing normally only hides the window, so the session's end must first make it accept the
// close. Both a shown and a hidden window are tried, each started on the same vault.
TEST_F(TrayTest, TheEndOfTheDesktopSessionEndsKorvaneWithoutWritingTheSettings) {
    makeDatabase("pw");
    for (bool hidden : {false, true}) {
        auto window = start();
        logIn(*window, "pw");
        QSignalSpy closed(window.get(), &TMainFrm::Closed);
        if (hidden)
            window->HideShowExecute();
        // Agreeing to the session's end is what lets the next close() return true.
        EXPECT_TRUE(window->QueryEndSession());
        // The session manager then closes the program's windows.
        EXPECT_TRUE(window->close());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(fileExists(file("kv.ini")));
    }
    // The session's end announced without the question: closing is allowed all the same.
    auto window = start();
    // This window was never logged in, and QueryEndSession is not called: EndSession alone must
    // allow the close.
    window->EndSession();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(fileExists(file("kv.ini")));
}

TEST_F(TrayTest, GridRightClickShowsItsMenuThatClosesWhenTheApplicationLosesTheFocus) {
    auto window = openWith({{"Bank", "ann", "pw", ""}, {"Shop", "bob", "", "shop.example"}});
    selectSite(*window, "Bank");
    QWidget* cells = window->SiteDBGrid->viewport();
    const QPoint onShop =
        window->SiteDBGrid->visualRect(window->SiteDBGrid->model().index(1, 0)).center();
    // The click goes to the viewport, the widget that holds the cells. It lands on row 1, Shop,
    // while Bank is current, so a changed selection can be seen.
    QTest::mouseClick(cells, Qt::RightButton, {}, onShop);
    TPopupMenu2Frm& menu = *window->PopupMenu2Frm;
    ASSERT_TRUE(menu.isVisible());
    // The menu opens 10 pixels right of and 13 below the pointer, in screen coordinates.
    EXPECT_EQ(menu.pos(), cells->mapToGlobal(onShop) + QPoint(10, 13));
    EXPECT_EQ(menu.size(), QSize(199, 196));
    EXPECT_EQ(window->ADSFieldStr("Site"), "Shop") << "the row under the pointer is chosen";
    EXPECT_EQ(menu.EditSiteLnk2->text(), "Edit this site... (Ctrl+E)");
    EXPECT_EQ(menu.CopyURLLnk2->text(), "Copy the URL (Ctrl+U)");
    // Shop has a URL and no password, Bank the reverse, so these two states show that the menu
    // follows the clicked row.
    EXPECT_TRUE(menu.CopyURLLnk2->isEnabled());
    EXPECT_FALSE(menu.CopyPasswordLnk2->isEnabled());
    EXPECT_EQ(menu.SelectNewCategoryLnk2->text(), "Select New Category...");

    window->AppDeactivated();
    EXPECT_FALSE(menu.isVisible());

    // A link runs its command once the menu has gone.
    QTest::mouseClick(cells, Qt::RightButton, {}, onShop);
    ASSERT_TRUE(menu.isVisible());
    // The clipboard must hold bob, the user name of Shop, not ann of Bank.
    QTest::mouseClick(menu.CopyUserLnk2, Qt::LeftButton);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(scripted.clipboard, "bob");
}

// The pop-up menus' category links run their commands as the menu items beside them do.
TEST_F(TrayTest, ThePopUpMenusCategoryLinksOpenTheirDialogs) {
    auto window = openWith({{"Bank", "ann", "pw", "", "01"}}, {{"01", "Banking"}});
    const struct {
        QWidget* menu;
        TMyLinkLabel* link;
        const char* dialog;
    } cases[] = {
        {window->PopupMenu2Frm.get(), window->PopupMenu2Frm->EditCategoriesLnk2, "CategoryEditFrm"},
        {window->PopupMenu2Frm.get(), window->PopupMenu2Frm->SelectNewCategoryLnk2, "SelCatFrm"},
        {window->PopupMenu3Frm.get(), window->PopupMenu3Frm->SelectNewCategoryLnk3, "SelCatFrm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link->objectName().toStdString());
        // The names add up from round to round, so they are cleared to let each round compare with
        // exactly one dialog.
        scripted.modalForms.clear();
        scripted.answerModal(ui::mrCancel);
        c.menu->show();
        ASSERT_TRUE(c.link->isEnabled());
        QTest::mouseClick(c.link, Qt::LeftButton);
        EXPECT_EQ(scripted.modalForms, QStringList{c.dialog});
        EXPECT_FALSE(c.menu->isVisible());
        // A flag left set after the cancelled dialog would keep the tray from showing the window.
        EXPECT_FALSE(window->modalFormVisible());
    }
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
}

} // namespace
} // namespace korvane
