#include "tests/support/Accessibility.h"

#include "korvane/dialogs/ExptDlg.h"
#include "korvane/dialogs/MergeVault.h"
#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PassGen.h"
#include "korvane/dialogs/PopupMenu2.h"
#include "korvane/dialogs/PopupMenu3.h"
#include "korvane/dialogs/ViewSite.h"
#include "tests/korvane/SitesFixture.h"

#include <QApplication>
#include <QMenuBar>

namespace korvane {
namespace {

const QString secret = "Zq7#secret";

// Every window as a keyboard and screen reader user meets it: Tab reaches each control once,
// each has a name and the role of its kind, no password is told, no hidden control claims to
// show, and Esc leaves a dialog through its Cancel or Close link.
class AccessibilityTest : public test::SitesFixture {
protected:
    std::unique_ptr<TMainFrm> openWithSites() {
        auto window = openWith({{"Bank", "me", secret.toStdString(), "https://bank.example", "01"},
                                {"Mail", "me", "other"}},
                               {{"01", "Banking"}});
        EXPECT_TRUE(test::activate(*window));
        return window;
    }

    // The answer to the dialog the command shows: checked, then left by Esc.
    // typed, when given, is typed into the control that has the focus first.
    test::ScriptedUiServices::FormAnswer checkAndEscape(QStringList& problems, bool& leftByEsc,
                                                        const QString& typed = {}) {
        return [&, typed](QDialog& form) {
            EXPECT_TRUE(test::activate(form));
            if (auto* generator = dynamic_cast<TPassGenFrm*>(&form))
                generator->PasswordTxt->setText(secret);
            if (!QApplication::focusWidget())
                problems << form.objectName() + ": nothing has the focus";
            else if (!typed.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), typed);
            QHash<QWidget*, QWidget*> standIns;
            if (auto* editor = dynamic_cast<TEditFrm*>(&form))
                standIns[editor->PasswordEd] = editor->PlainTextEd;
            for (const QString& problem : test::accessibilityProblems(form, {secret}, standIns))
                problems << form.objectName() + ": " + problem;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            leftByEsc = !form.isVisible() && form.result() != ui::mrOk;
            if (form.isVisible())
                form.done(ui::mrCancel);
        };
    }
};

TEST_F(AccessibilityTest, EveryDialogIsUsableByKeysAndTellsNoPassword) {
    auto window = openWithSites();
    const struct {
        const char* form;
        std::function<void()> open;
    } dialogs[] = {
        {"EditFrm", [&] { window->ModAc->trigger(); }},
        {"PassGenFrm", [&] { window->GenPassAc->trigger(); }},
        {"PasswordFrm", [&] { window->Change1->trigger(); }},
        {"CategoryEditFrm", [&] { window->EdCatAc->trigger(); }},
        {"SelCatFrm", [&] { window->SelCatAc->trigger(); }},
        {"MultiSiteCatFrm", [&] { window->MulCatAc->trigger(); }},
        {"ExportDlg", [&] { window->ExportAc->trigger(); }},
        {"PasswordHealthFrm", [&] { window->PasswordHealth1->trigger(); }},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.form);
        QStringList problems;
        bool leftByEsc = false;
        scripted.answerModal(checkAndEscape(problems, leftByEsc));
        scripted.modalForms.clear();
        dialog.open();
        EXPECT_EQ(scripted.modalForms, QStringList{dialog.form});
        EXPECT_EQ(problems.join("\n").toStdString(), "");
        EXPECT_TRUE(leftByEsc);
    }
}

// Creating the vault: the login panel, then the window that asks for the password again.
TEST_F(AccessibilityTest, CreatingTheVaultIsUsableByKeysAndTellsNoPassword) {
    auto window = start();
    ASSERT_TRUE(test::activate(*window));
    window->LoginEd->setFocus();
    QTest::keyClicks(window->LoginEd, secret);
    EXPECT_EQ(test::accessibilityProblems(*window, {secret}).join("\n").toStdString(), "");
    QStringList problems;
    bool leftByEsc = false;
    scripted.answerModal(checkAndEscape(problems, leftByEsc, secret));
    QTest::keyClick(window->LoginEd, Qt::Key_Return);
    EXPECT_EQ(scripted.modalForms, QStringList{"ConfirmPasswordFrm"});
    EXPECT_EQ(problems.join("\n").toStdString(), "");
    EXPECT_TRUE(leftByEsc);
    EXPECT_FALSE(modules.DataMod.Connected());
}

// The windows that are not dialogs: the site information window (it tells each label with its
// value, the password only as a password), the navigator and its menus.
TEST_F(AccessibilityTest, TheOtherWindowsAreUsableByKeysAndTellNoPassword) {
    auto window = openWithSites();
    window->ViewAc->trigger();
    TViewSiteFrm& view = *window->ViewSiteFrm;
    ASSERT_TRUE(view.isVisible());
    QAccessibleInterface* site = QAccessible::queryAccessibleInterface(view.SiteEd);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->text(QAccessible::Name), "Site");
    ASSERT_TRUE(site->textInterface());
    EXPECT_EQ(site->textInterface()->text(0, site->textInterface()->characterCount()), "Bank");
    EXPECT_EQ(test::accessibilityProblems(view, {secret}).join("\n").toStdString(), "");
    view.close();

    TNavFrm& navigator = *window->NavFrm;
    navigator.show();
    ASSERT_TRUE(test::activate(navigator));
    EXPECT_EQ(test::accessibilityProblems(navigator, {secret}).join("\n").toStdString(), "");
    navigator.hide();
    // The pop-up menus: names and roles (Tab is theirs only while the desktop shows them).
    for (QWidget* popup : {static_cast<QWidget*>(window->PopupMenu2Frm.get()),
                           static_cast<QWidget*>(window->PopupMenu3Frm.get())}) {
        popup->show();
        EXPECT_EQ(test::accessibilityProblems(*popup, {secret}, {}, false).join("\n").toStdString(),
                  "")
            << popup->objectName().toStdString();
        popup->hide();
    }
}

// The merge window draws the passwords when asked to, and tells them masked all the same.
TEST_F(AccessibilityTest, TheMergeWindowTellsNoPasswordEvenWhenShowingThem) {
    const std::string password = secret.toStdString();
    std::vector<TMergeDifference> differences(2);
    differences[0].Site = "Bank";
    differences[0].Here = TMergeSite("Bank", "me", "old", "", "", "None");
    differences[0].There = TMergeSite("Bank", "me", password, "", "", "None");
    differences[0].Fields = {"Password"};
    differences[1].Site = "Mail";
    differences[1].There = TMergeSite("Mail", "me", password, "", "", "None");
    TMergeVaultFrm form(std::move(differences));
    form.show();
    ASSERT_TRUE(test::activate(form));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        form.ShowPasswordsCb->setChecked(shown);
        EXPECT_EQ(form.DifferencesGrid->item(0, TMergeVaultFrm::ThereCol)->text().contains(secret),
                  shown);
        EXPECT_EQ(test::accessibilityProblems(form, {secret}).join("\n").toStdString(), "");
    }
}

TEST_F(AccessibilityTest, TheMainWindowIsUsableByKeysAndTellsNoPassword) {
    auto window = openWithSites();
    window->SiteDBGrid->setFocus();
    EXPECT_EQ(test::accessibilityProblems(*window, {secret, "pw"}).join("\n").toStdString(), "");
    window->LoginAc->trigger(); // logout: the login panel
    window->LoginEd->setText(secret);
    window->LoginEd->setFocus();
    EXPECT_EQ(test::accessibilityProblems(*window, {secret}).join("\n").toStdString(), "");
}

// The main window by keys: Tab leaves the grid for the find box and goes round the links and
// the tabs back to it; Ctrl+Tab and Ctrl+PgDn step through the category tabs, Ctrl+Shift+Tab
// and Ctrl+PgUp back.
TEST_F(AccessibilityTest, TabGoesRoundTheMainWindowAndControlKeysSwitchTabs) {
    auto window = openWithSites();
    window->SiteDBGrid->setFocus();
    EXPECT_EQ(test::chainText(test::tabChain()),
              "SiteDBGrid, FindEd, ClearLnk, NewSiteLnk, EditSiteLnk, DeleteSiteLnk, GoToLnk, "
              "ViewSiteLnk, CopyUserLnk, CopyPasswordLnk, CopyURLLnk, qt_tabwidget_tabbar");
    EXPECT_EQ(test::chainText(test::tabChain(true)),
              "SiteDBGrid, qt_tabwidget_tabbar, CopyURLLnk, CopyPasswordLnk, CopyUserLnk, "
              "ViewSiteLnk, GoToLnk, DeleteSiteLnk, EditSiteLnk, NewSiteLnk, ClearLnk, FindEd");

    ASSERT_EQ(tabTexts(*window), (QStringList{"All Sites  2", "Banking  1"}));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 0}, // round again
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
    };
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        EXPECT_EQ(window->SitePageControl->currentIndex(), step.tab) << step.key;
    }
    EXPECT_EQ(window->activeDataSet()->RecordCount(), 1) << "the grid shows the tab's sites";
    QAccessibleInterface* tabs =
        QAccessible::queryAccessibleInterface(window->SitePageControl->findChild<QTabBar*>());
    ASSERT_TRUE(tabs);
    QStringList names;
    for (int i = 0; i < tabs->childCount(); ++i)
        names << tabs->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(names.contains("Banking  1")) << names.join(", ").toStdString();
}

// Every item of the menu bar and of each of its menus has an access letter of its own, and a
// name without the shortcut's text.
TEST_F(AccessibilityTest, MenuItemsHaveUniqueAccessLettersAndPlainNames) {
    auto window = openWithSites();
    QList<QWidget*> menus = {window->MainMenu1, window->PopupMenu1, window->LocationMnu};
    for (QAction* item : window->MainMenu1->actions())
        if (item->menu())
            menus << item->menu();
    for (QWidget* menu : menus) {
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(menu);
        ASSERT_TRUE(seen);
        QString letters;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            const QString text = item->text();
            const qsizetype mark = text.indexOf('&');
            EXPECT_TRUE(mark >= 0 && mark + 1 < text.size()) << text.toStdString();
            if (mark >= 0 && mark + 1 < text.size()) {
                const QChar letter = text[mark + 1].toLower();
                EXPECT_FALSE(letters.contains(letter)) << text.toStdString();
                letters += letter;
            }
        }
        for (int i = 0; i < seen->childCount(); ++i)
            EXPECT_FALSE(seen->child(i)->text(QAccessible::Name).contains('\t'))
                << seen->child(i)->text(QAccessible::Name).toStdString();
    }
    EXPECT_EQ(window->GenPass->shortcut(), QKeySequence("Ctrl+S")) << "the menu still shows it";
}

// A new site by keys alone: Ctrl+A, the fields in reading order with Tab (the password typed
// in its clear-text twin), a category by the arrow key, and Enter on the save link.
TEST_F(AccessibilityTest, ASiteIsAddedByKeysAlone) {
    auto window = openWithSites();
    QStringList visited;
    scripted.answerModal([&](QDialog& form) {
        ASSERT_TRUE(test::activate(form));
        const std::pair<const char*, const char*> typed[] = {{"SiteEd", "Shop"},
                                                             {"UserNameEd", "ann"},
                                                             {"PlainTextEd", "pw9"},
                                                             {"NoteEd", "cart"},
                                                             {"URLEd", "shop.example"}};
        for (const auto& [box, text] : typed) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClicks(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); // None -> Banking, by label
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    pressCtrl(*window, Qt::Key_A);
    EXPECT_EQ(visited.join(", "), "SiteEd, UserNameEd, PlainTextEd, NoteEd, URLEd, CategoryCb, "
                                  "RevealLnk, PassGenLnk, OKLnk");
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
    const auto stored = storedSites();
    EXPECT_NE(std::find(stored.begin(), stored.end(),
                        std::make_pair(std::string("Shop"), std::string("01"))),
              stored.end());
    if (!modules.PasswordMod.Active())
        modules.PasswordMod.Open();
    ASSERT_TRUE(modules.PasswordMod.FindKey("Shop"));
    EXPECT_EQ(modules.PasswordMod.Password().view(), "pw9");
    EXPECT_EQ(modules.PasswordMod.URL(), "shop.example");
}

} // namespace
} // namespace korvane
