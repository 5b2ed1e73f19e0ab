/*
 * Tests the small navigator window that stands in for the hidden main window, together with its
 * popup menu. The navigator holds no site of its own: its buttons, find box and shortcuts act on
 * the main window's current site and commands, and its label follows that site. Position, find box
 * and stay-on-top settings also live in the main window, which is how they outlast the navigator
 * and reach kv.ini. Nearly all the checks need an open, active navigator, so the tests begin by
 * hiding the main window and going through the tray menu.
 */
#include "korvane/dialogs/ViewSite.h"
#include "platform/os/ProfileFile.h"
#include "platform/ui/Colors.h"
#include "tests/korvane/TrayFixture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>

namespace korvane {
namespace {

class NavigatorTest : public test::TrayFixture {
protected:
    // Hides the window and opens the navigator from the tray menu.
    static TNavFrm& openNavigator(TMainFrm& window) {
        // The command is a toggle, so this helper expects a visible main window. The tray menu has
        // to pop up before the item is used, because its enabled state is brought up to date then.
        window.HideShowExecute();
        popUpTrayMenu(window);
        EXPECT_TRUE(window.OpenNavigationControl1->isEnabled());
        window.OpenNavigationControl1->trigger();
        EXPECT_TRUE(window.NavFrm->isVisible());
        // Focus and typed keys go to the active window, so later checks would depend on timing
        // without this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.NavFrm.get()));
        // The navigator belongs to the main window; the reference must not be used after that
        // window is gone.
        return *window.NavFrm;
    }
    static QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(NavigatorTest, OpensFromTheTrayOnTheCurrentSiteAndClosesWhenTheWindowShows) {
    auto window = openWith({{"Alpha"}, {"A very long site description indeed", "ann", "pw"}},
                           {{"01", "Home"}});
    selectSite(*window, "A very long site description indeed");
    // Set before opening, since the navigator takes its place from these values when it appears.
    window->setNavPosition(30, 40);
    TNavFrm& nav = openNavigator(*window);
    EXPECT_EQ(nav.pos(), QPoint(30, 40));
    EXPECT_EQ(nav.size(), QSize(93, 92));
    EXPECT_TRUE(nav.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(nav.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The label keeps the first 20 characters and the tooltip carries the full name.
    EXPECT_EQ(nav.NavLbl->text(), "A very long site des");
    EXPECT_EQ(nav.NavLbl->toolTip(), "A very long site description indeed");
    EXPECT_EQ(window->PopupMenu3Frm->CategoryLbl->text(), "Category: All Sites");

    // The step buttons move the main window's site, and the label follows.
    nav.SiteNavigator->button(ui::TDBNavigator::nbFirst)->click();
    EXPECT_EQ(window->ADSFieldStr("Site"), "A very long site description indeed");
    nav.SiteNavigator->button(ui::TDBNavigator::nbNext)->click();
    EXPECT_EQ(nav.NavLbl->text(), "Alpha");
    EXPECT_EQ(nav.SiteNavigator->button(ui::TDBNavigator::nbLast)->toolTip(), "Move to last site");

    popUpTrayMenu(*window);
    EXPECT_FALSE(window->OpenNavigationControl1->isEnabled()) << "already open";

    // The second call of the toggle shows the main window again, which closes the navigator and
    // hands its position back.
    window->HideShowExecute();
    EXPECT_FALSE(nav.isVisible());
    EXPECT_EQ(window->navTop(), 40);
    EXPECT_EQ(window->navLeft(), 30);
}

// Regardless of case, the full list runs Alpha, Apple, baker, Bank, Bar. The prefix "bA" therefore
// stops at baker, and in the Work category, which holds just Apple and Bar, at Bar.
TEST_F(NavigatorTest, FindBoxFindsByPrefixAndItsShortcutsComeFirst) {
    auto window = openWith({{"Alpha", "al", "apw"},
                            {"Bank", "bu", "bpw"},
                            {"baker", "ba", "kpw"},
                            {"Apple", "ap", "", "", "01"},
                            {"Bar", "br", "", "", "01"}},
                           {{"01", "Work"}});
    selectSite(*window, "Alpha");
    TNavFrm& nav = openNavigator(*window);
    ASSERT_TRUE(nav.FindEd->isEnabled());
    ASSERT_TRUE(nav.FindEd->hasFocus());

    QTest::keyClicks(nav.FindEd, "bA");
    EXPECT_EQ(window->ADSFieldStr("Site"), "baker") << "the first in list order, any case";
    EXPECT_EQ(nav.NavLbl->text(), "baker");

    // Another category shown: the text is looked for again in its list.
    window->SitePageControl->setCurrentIndex(1);
    ASSERT_EQ(window->CurrentCategoryLabel(), "Work");
    EXPECT_EQ(window->ADSFieldStr("Site"), "Bar");
    EXPECT_EQ(nav.FindEd->text(), "bA");
    QTest::keyClicks(nav.FindEd, "z");
    EXPECT_EQ(window->ADSFieldStr("Site"), "Bar") << "no match: the site stays";

    // The navigator's keys win over the box's own: Ctrl+X closes, it does not cut.
    QTest::keyClick(nav.FindEd, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(nav.isVisible());
    EXPECT_EQ(nav.FindEd->text(), "") << "closing clears the box";
}

TEST_F(NavigatorTest, CopiesUserNameAndPasswordByItsKeysAndItsMenu) {
    // Each site lacks one field: Bank has no URL and Mail has no user name. That gives a disabled
    // command to try on either of them.
    auto window = openWith({{"Bank", "bob", "s3cret"}, {"Mail", "", "mpw", "mail.example"}});
    selectSite(*window, "Bank");
    TNavFrm& nav = openNavigator(*window);
    ASSERT_TRUE(nav.FindEd->hasFocus());
    QTest::keyClick(nav.FindEd, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(scripted.clipboard, "bob");
    QTest::keyClick(nav.FindEd, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(scripted.clipboard, "s3cret");
    // No URL: the command is disabled and copies nothing.
    QTest::keyClick(nav.FindEd, Qt::Key_U, Qt::ControlModifier);
    // The password of the previous step is still there, so the disabled command did not even clear
    // the clipboard.
    EXPECT_EQ(scripted.clipboard, "s3cret");
    EXPECT_EQ(nav.FindEd->text(), "") << "the keys did not reach the box";

    // The menu's links run the same commands, after the menu has closed.
    nav.SiteNavigator->button(ui::TDBNavigator::nbNext)->click();
    ASSERT_EQ(nav.NavLbl->text(), "Mail");
    nav.MenuLnkClick();
    TPopupMenu3Frm& menu = *window->PopupMenu3Frm;
    EXPECT_FALSE(menu.CopyUserLnk3->isEnabled());
    ASSERT_TRUE(menu.CopyURLLnk3->isEnabled());
    QTest::mouseClick(menu.CopyURLLnk3, Qt::LeftButton);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(scripted.clipboard, "mail.example");

    // The site information it opens stays on top with it.
    QTest::keyClick(nav.FindEd, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(window->ViewSiteFrm->isVisible());
    EXPECT_TRUE(window->ViewSiteFrm->StayOnTop());
    window->ViewSiteFrm->close();
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(NavigatorTest, FindControlAndStayOnTopAreSwitchedFromTheMenuAndKept) {
    auto window = openWith({{"Alpha", "al"}});
    TNavFrm& nav = openNavigator(*window);
    TPopupMenu3Frm& menu = *window->PopupMenu3Frm;

    nav.MenuLnkClick();
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.size(), QSize(223, 266));
    EXPECT_TRUE(menu.Find1->isChecked());
    EXPECT_TRUE(menu.StayOnTop1->isChecked());
    EXPECT_EQ(menu.EditSiteLnk3->text(), "Edit this site... (Ctrl+E)");
    EXPECT_EQ(menu.GeneratePasswordLnk3->text(), "Generate a Site Password... (Ctrl+S)");
    EXPECT_EQ(menu.CloseNavigatorLnk->text(), "Close Navigator (Ctrl+X)");
    menu.Find1->click();
    EXPECT_FALSE(menu.isVisible());
    // Without the find box the navigator is 25 lower, 67 instead of 92, and the disabled box can
    // no longer take the focus.
    EXPECT_EQ(nav.size(), QSize(93, 67));
    EXPECT_FALSE(nav.FindEd->isEnabled());
    EXPECT_FALSE(window->navFind());

    nav.MenuLnkClick();
    EXPECT_FALSE(menu.Find1->isChecked());
    menu.StayOnTop1->click();
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(window->navStayOnTop());
    // Changing window flags makes Qt hide the window, so it must be shown again afterwards;
    // without that the navigator would vanish on this click.
    EXPECT_TRUE(nav.isVisible());
    EXPECT_FALSE(nav.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    nav.MenuLnkClick();
    menu.Find1->click();
    EXPECT_EQ(nav.size(), QSize(93, 92));
    EXPECT_TRUE(nav.FindEd->isEnabled());
    // The caret goes into the box as soon as the navigator is the active window.
    EXPECT_EQ(nav.focusWidget(), nav.FindEd);
    EXPECT_TRUE(window->navFind());

    nav.MenuLnkClick();
    menu.CloseNavigatorLnk->OnClick(menu.CloseNavigatorLnk);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(nav.isVisible());
}

TEST_F(NavigatorTest, MenuOpensBelowTheNavigatorAndStaysOnTheScreen) {
    auto window = openWith({{"Alpha", "al"}});
    TNavFrm& nav = openNavigator(*window);
    TPopupMenu3Frm& menu = *window->PopupMenu3Frm;
    const QRect area = workArea();
    // The menu measures 223 by 266 and belongs under the navigator's 92. Off the left edge it is
    // moved to x = 5, and near the right edge it ends 5 before the border. In the last case height
    // - 100 + 92 + 266 would pass the bottom, so it opens above instead, its own 266 higher than
    // the navigator. The expected points count from a work area that begins at 0, 0.
    const struct {
        QPoint navigator;
        QPoint menu;
    } cases[] = {
        {{50, 60}, {50, 60 + 92}},
        {{-20, 60}, {5, 60 + 92}},
        {{area.width() - 50, 60}, {area.width() - 223 - 5, 60 + 92}},
        {{50, area.height() - 100}, {50, area.height() - 100 - 266}},
    };
    for (const auto& row : cases) {
        nav.move(row.navigator);
        nav.MenuLnkClick();
        EXPECT_EQ(menu.pos(), row.menu) << row.navigator.x() << "," << row.navigator.y();
        // Closed after each round so that the next one opens it afresh at the new place.
        menu.close();
    }
}

TEST_F(NavigatorTest, LosingTheFocusGreysTheNavigatorAndClosesItsMenu) {
    auto window = openWith({{"Alpha", "al"}});
    TNavFrm& nav = openNavigator(*window);
    nav.MenuLnkClick();
    // The handlers are called directly, so the test does not depend on another program taking the
    // focus. Deactivation closes the menu and greys the navigator, and activation brings the
    // colours back but not the menu.
    window->AppDeactivated();
    EXPECT_FALSE(window->PopupMenu3Frm->isVisible());
    EXPECT_EQ(nav.MovePnl->color(), ui::clGray());
    EXPECT_EQ(nav.Panel1->palette().color(QPalette::Window), ui::clSilver());
    window->AppActivated();
    EXPECT_EQ(nav.MovePnl->color(), ui::dragBarColor());
    EXPECT_EQ(nav.MenuPnl->palette().color(QPalette::Window), ui::clGradientInactiveCaption());
}

TEST_F(NavigatorTest, PositionAndLayoutSurviveExitAndANewStart) {
    auto window = openWith({{"Alpha", "al"}});
    TNavFrm& nav = openNavigator(*window);
    // The navigator is moved as a window, not through setNavPosition(), so the values in the file
    // show that the exit reads its actual position.
    nav.move(123, 145);
    nav.MenuLnkClick();
    window->PopupMenu3Frm->Find1->click();
    window->ExitAc->trigger();
    EXPECT_FALSE(nav.isVisible());
    const ProfileFile ini(file("kv.ini"));
    EXPECT_EQ(ini.readInteger("Main", "NavTop", 0), 145);
    EXPECT_EQ(ini.readInteger("Main", "NavLeft", 0), 123);
    // The fallback is true, so a key that was never written would fail this check.
    EXPECT_FALSE(ini.readBool("Main", "NavFind", true));
    // The first window is destroyed before the second starts, so position and layout can come back
    // by way of kv.ini alone.
    window.reset();

    window = start();
    logIn(*window, "pw");
    TNavFrm& again = openNavigator(*window);
    EXPECT_EQ(again.pos(), QPoint(123, 145));
    EXPECT_EQ(again.size(), QSize(93, 67));
    EXPECT_FALSE(again.FindEd->isEnabled());
}

} // namespace
} // namespace korvane
