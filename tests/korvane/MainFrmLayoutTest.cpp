// The main window as a person sees it: every state shows all of its controls whole, kv.ini
// cannot put the window out of sight, and the user's own texts show as typed.
#include "korvane/CatTab.h"
#include "korvane/LiteralCaption.h"
#include "korvane/Main.h"
#include "platform/os/Collation.h"
#include "tests/korvane/MainFrmFixture.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>

namespace korvane {
namespace {

class MainFrmLayoutTest : public test::MainFrmFixture {
protected:
    MainFrmLayoutTest() { setCollationLocale("en_US"); }

    // Every part of the widget lies inside the window, uncovered by its parents' edges.
    static bool wholeInSight(const QWidget* widget) {
        // A widget without a size is refused first, since its empty rectangle would equal its
        // empty visible region and pass.
        return widget->isVisible() && !widget->rect().isEmpty() &&
               widget->visibleRegion().boundingRect() == widget->rect();
    }
    // The available geometry leaves out what the desktop reserves for panels and docks, so a
    // window behind one of those counts as out of sight.
    static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    std::unique_ptr<TMainFrm> loggedIn() {
        makeDatabase("pw");
        auto window = start();
        logIn(*window, "pw");
        EXPECT_TRUE(modules.DataMod.Connected());
        return window;
    }
    // Relies on the login having opened PasswordMod, whereas addCategory opens and closes
    // CategoryTMod itself. Tests call RefreshSiteLists afterwards so that the window lists the new
    // rows.
    void addSite(const std::string& site, const std::string& category = "00") {
        modules.PasswordMod.Insert();
        modules.PasswordMod.SetSite(site);
        modules.PasswordMod.SetCategory(category);
        modules.PasswordMod.Post();
    }
    void addCategory(const std::string& code, const std::string& label) {
        modules.CategoryTMod.Open();
        modules.CategoryTMod.Insert();
        modules.CategoryTMod.SetCode(code);
        modules.CategoryTMod.SetLabelTxt(label);
        modules.CategoryTMod.Post();
        modules.CategoryTMod.Close();
    }
};

TEST_F(MainFrmLayoutTest, SettingsOffTheScreenOrTooSmallAreMadeUsable) {
    // The two cases mirror each other: the first puts the window too low, too far left and too
    // small, the second too high, too far right and too large. Together they try both ends of each
    // setting.
    const char* const settings[] = {
        "[Main]\nTop=5000\nLeft=-4000\nSavedClientHeight=-5\nSavedClientWidth=10\n",
        "[Main]\nTop=-300\nLeft=9000\nSavedClientHeight=99999\nSavedClientWidth=99999\n",
    };
    makeDatabase("pw");
    for (const char* ini : settings) {
        // Written before start, because the window reads its settings while it is being created.
        writeFile("kv.ini", ini);
        auto window = start();
        EXPECT_TRUE(screenArea().contains(window->frameGeometry())) << ini;
        logIn(*window, "pw");
        ASSERT_TRUE(modules.DataMod.Connected());
        EXPECT_GE(window->ClientHeight(), window->MinimumOpenClientHeight()) << ini;
        EXPECT_GE(window->ClientWidth(), 511) << ini;
        // Checked a second time because logging in changes the window from its login size to the
        // saved one, which can push an edge off the screen that was inside before.
        EXPECT_TRUE(screenArea().contains(window->frameGeometry())) << ini;
        window->LoginBtn->click(); // logout, for the next start
    }
}

TEST_F(MainFrmLayoutTest, EachStateShowsAllItsControlsAtItsSmallestSize) {
    auto window = loggedIn();
    // Both numbers lie below the minimums, so the window settles at exactly its smallest open size
    // and the controls below are checked at their tightest.
    window->SetClientSize(300, 150);
    EXPECT_EQ(window->ClientHeight(), window->MinimumOpenClientHeight());
    EXPECT_EQ(window->ClientWidth(), window->MinimumOpenClientWidth());
    // The element type is spelled out because the members are pointers to different widget
    // classes, from which the loop could not deduce one type.
    for (QWidget* control : std::initializer_list<QWidget*>{
             window->NewSiteLnk, window->DeleteSiteLnk, window->CopyUserLnk, window->CopyURLLnk,
             window->FindLbl, window->FindEd, window->ClearLnk, window->SitePageControl,
             window->LocationPnl})
        EXPECT_TRUE(wholeInSight(control)) << control->objectName().toStdString();
    // Being in sight is not enough for the grid: at least three rows of the default height must
    // fit.
    EXPECT_GE(window->SiteDBGrid->viewport()->height(),
              3 * window->SiteDBGrid->verticalHeader()->defaultSectionSize());

    // Disconnected: every menu on the bar, none behind a chevron.
    window->Disconnect1->trigger();
    ASSERT_TRUE(window->temporaryShutdown());
    EXPECT_GE(window->ClientWidth(), 294);
    EXPECT_EQ(window->ClientHeight(), 52);
    auto* chevron = window->MainMenu1->findChild<QToolButton*>();
    // No button at all is as good as a hidden one; the pointer is tested first so that a null is
    // never followed.
    EXPECT_TRUE(!chevron || chevron->isHidden());
    for (QAction* item : window->MainMenu1->actions()) {
        const QRect at = window->MainMenu1->actionGeometry(item);
        // A menu that found no room on the bar has an empty rectangle, while one cut at the edge
        // has a rectangle that reaches outside the bar. The two checks tell these apart in the
        // output.
        EXPECT_FALSE(at.isEmpty()) << item->text().toStdString();
        EXPECT_TRUE(window->MainMenu1->rect().contains(at)) << item->text().toStdString();
    }
    EXPECT_TRUE(wholeInSight(window->ReConnectBtn));
    EXPECT_TRUE(wholeInSight(window->BitBtn2));
}

TEST_F(MainFrmLayoutTest, LoginPanelShowsItsButtonsAndTextsWhole) {
    // The first start has to come first: once makeDatabase has written Data.abs, the folder can no
    // longer show that state.
    for (bool firstStart : {true, false}) {
        if (!firstStart)
            makeDatabase("pw");
        auto window = start();
        window->VersionBtn->click(); // the version caption is longer than "About"
        ASSERT_NE(window->VersionBtn->text(), "About");
        // The size hint covers the caption, so this catches text cut inside a button that is
        // itself wholly in sight.
        EXPECT_LE(window->VersionBtn->sizeHint().width(), window->VersionBtn->width());
        for (QWidget* control :
             std::initializer_list<QWidget*>{window->Label1, window->LoginEd, window->LoginBtn,
                                             window->BitBtn1, window->VersionBtn, window->IntroLbl})
            EXPECT_TRUE(wholeInSight(control))
                << control->objectName().toStdString() << " first start: " << firstStart;
        // The intro text fits its label in the window's own type (the panel grows for it) and
        // keeps off the window's right edge.
        QLabel* intro = window->IntroLbl;
        EXPECT_GE(intro->font().pointSizeF(), window->font().pointSizeF());
        EXPECT_GE(window->ClientHeight(), 55);
        EXPECT_EQ(window->ClientHeight(), window->LoginClientHeight());
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // larger value than the label's height would mean lost lines.
        EXPECT_LE(intro->heightForWidth(intro->width()), intro->height()) << firstStart;
        // The label's right edge is translated into window coordinates first. In a window 511 wide
        // it may reach 505 at most.
        EXPECT_LE(intro->mapTo(window.get(), QPoint(intro->width(), 0)).x(), window->width() - 6);
    }
}

TEST_F(MainFrmLayoutTest, LongSiteNamesAreElidedInsideTheGrid) {
    auto window = loggedIn();
    addSite("A site description long enough to run well past the right edge of the grid at the "
            "window's default width");
    window->RefreshSiteLists();
    // With wrapping off a long name stays on one line, and a column no wider than the viewport
    // makes the text end in an ellipsis instead of running on out of sight.
    EXPECT_FALSE(window->SiteDBGrid->wordWrap());
    EXPECT_EQ(window->SiteDBGrid->textElideMode(), Qt::ElideRight);
    EXPECT_LE(window->SiteDBGrid->columnWidth(0), window->SiteDBGrid->viewport()->width());
}

TEST_F(MainFrmLayoutTest, HoveringALinkMovesNoOtherLink) {
    auto window = loggedIn();
    addSite("mail");
    window->RefreshSiteLists();
    QList<QRect> before;
    const QList<TMyLinkLabel*> links = window->Panel3->findChildren<TMyLinkLabel*>();
    for (TMyLinkLabel* link : links)
        before << link->geometry();
    for (TMyLinkLabel* hovered : links) {
        // The event is sent straight to the link, so the test does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(hovered, &enter);
        // Layout changes are posted rather than done at once; without this the geometries would be
        // compared before a shift could happen.
        QCoreApplication::processEvents();
        for (qsizetype i = 0; i < links.size(); ++i)
            EXPECT_EQ(links[i]->geometry(), before[i])
                << "hovering " << hovered->objectName().toStdString() << " moved "
                << links[i]->objectName().toStdString();
        if (hovered->isEnabled()) {
            const QFont bold = hovered->MouseEnterFont().font;
            // The hover font is wider than the normal one, so the link must already have room for
            // its text in that font or the end would be cut while hovered.
            EXPECT_GE(hovered->width(), QFontMetrics(bold).horizontalAdvance(hovered->text()))
                << hovered->objectName().toStdString();
        }
        // Ends this hover before the next begins, so a shift can be blamed on the one link named
        // in the message.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(hovered, &leave);
    }
}

TEST_F(MainFrmLayoutTest, AmpersandsInCategoryLabelsShowAsTyped) {
    // Qt takes a single ampersand in a caption as the mark of a shortcut letter and a doubled one
    // as a literal. Each one typed is therefore doubled, so two become four.
    const struct {
        QString text, caption;
    } cases[] = {{"Caf\u00e9 & B\u00fccher", "Caf\u00e9 && B\u00fccher"},
                 {"&&", "&&&&"},
                 {"Plain", "Plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(LiteralCaption(c.text), c.caption);

    auto window = loggedIn();
    addCategory("01", "Caf\xc3\xa9 & B\xc3\xbc"
                      "cher");
    addSite("shop", "01");
    window->RefreshSiteLists();
    ASSERT_EQ(window->SitePageControl->count(), 2);
    window->SitePageControl->setCurrentIndex(1);
    // The tab carries the escaped label, two spaces and the number of sites, here 1. The label and
    // code read back below must be free of both the escaping and the count.
    EXPECT_EQ(window->SitePageControl->tabText(1), "Caf\u00e9 && B\u00fccher  1");
    EXPECT_EQ(window->CurrentCategoryLabel(), "Caf\u00e9 & B\u00fccher");
    EXPECT_EQ(window->CurrentCategoryCode(), "01");
}

} // namespace
} // namespace korvane
