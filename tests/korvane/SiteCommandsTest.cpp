/*
 * Exercises the main window's commands on sites: add, edit, delete, copy, open an address, show a
 * site's information and generate a password. Each test opens a vault made from SiteRow entries,
 * queues the answers to dialogs and questions before it triggers a command, and then compares what
 * the window shows with what is stored or recorded. The clipboard, the messages and the addresses
 * opened are read from the shared scripted object. Commands are reached by turns through actions,
 * links and Ctrl keys.
 */
#include "korvane/SiteLocate.h"
#include "korvane/dialogs/Nav.h"
#include "korvane/dialogs/PassGen.h"
#include "korvane/dialogs/ViewSite.h"
#include "tests/korvane/SitesFixture.h"

#include <QMenu>
#include <chrono>

namespace korvane {
namespace {

using test::SiteRow;

class SiteCommandsTest : public test::SitesFixture {};

TEST_F(SiteCommandsTest, AddingOnACategoryTabPreselectsItsCategoryAndSelectsTheNewSite) {
    auto window =
        openWith({{"Bank A", "me", "pw", "", "01"}, {"Mail", "me", "pw"}}, {{"01", "Banking"}});
    // The current tab decides the category the editor starts with, so it is chosen before the
    // command.
    clickTab(*window, "Banking");
    QString caption, preselected;
    scripted.answerModal([&](QDialog& form) {
        auto& editor = dynamic_cast<TEditFrm&>(form);
        caption = editor.windowTitle();
        preselected = editor.CategoryCb->currentText();
        EXPECT_TRUE(editor.SiteEd->text().isEmpty() && editor.PasswordEd->text().isEmpty());
        // fillEditor returns a script, which is called here on the same form. The caption and the
        // category are read before it, since it overwrites the fields.
        test::SitesFixture::fillEditor({"Bank C", "me", "secret", "", "01"})(form);
    });
    QTest::mouseClick(window->NewSiteLnk, Qt::LeftButton);

    EXPECT_EQ(caption, "New Item");
    EXPECT_EQ(preselected, "Banking");
    EXPECT_EQ(scripted.modalForms, QStringList{"EditFrm"});
    // The caption carries the number of sites: Bank A and Bank C make 2 here, and Mail brings All
    // Sites to 3.
    EXPECT_EQ(window->SitePageControl->tabText(window->SitePageControl->currentIndex()),
              "Banking  2");
    EXPECT_EQ(window->ADSFieldStr("Site"), "Bank C");
    EXPECT_EQ(window->ADSFieldStr("Password"), "secret");
    EXPECT_EQ(window->SitePageControl->tabText(0), "All Sites  3");
    EXPECT_FALSE(window->modalFormVisible());

    // Added to another category: the selection stays on the site selected before.
    ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Bank A"));
    // Shop goes to category 00, which the Banking tab does not list, so there is no row on which
    // it could be selected.
    scripted.answerModal(fillEditor({"Shop", "me", "pw", "", "00"}));
    window->AddAc->trigger();
    EXPECT_EQ(window->ADSFieldStr("Site"), "Bank A");
    // Pairs of site and category key in the order of the names, not in the order of adding: Bank C
    // was added after Mail. They show that Shop was stored although the tab does not list it.
    EXPECT_EQ(storedSites(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Bank A", "01"}, {"Bank C", "01"}, {"Mail", "00"}, {"Shop", "00"}}));
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
}

TEST_F(SiteCommandsTest, OnTheAllSitesTabANewSiteGetsNone) {
    // Banking exists, so "None" is a choice made by the editor and not the only entry it could
    // show.
    auto window = openWith({}, {{"01", "Banking"}});
    window->SitePageControl->setCurrentIndex(0);
    QString preselected;
    scripted.answerModal([&](QDialog& form) {
        preselected = dynamic_cast<TEditFrm&>(form).CategoryCb->currentText();
        form.done(ui::mrCancel);
    });
    pressCtrl(*window, Qt::Key_A);
    EXPECT_EQ(preselected, "None");
    EXPECT_TRUE(storedSites().empty());
}

TEST_F(SiteCommandsTest, EditingASiteOutOfTheCurrentTabLeavesTheTabWithoutIt) {
    auto window = openWith({{"Bank A", "me", "pw", "https://a.example", "01", "note"},
                            {"Bank B", "me", "pw", "", "01"}},
                           {{"01", "Banking"}});
    clickTab(*window, "Banking");
    ASSERT_EQ(window->ADSFieldStr("Site"), "Bank A");
    scripted.answerModal([&](QDialog& form) {
        auto& editor = dynamic_cast<TEditFrm&>(form);
        EXPECT_EQ(editor.windowTitle(), "Modify Bank A");
        EXPECT_EQ(editor.URLEd->text(), "https://a.example");
        EXPECT_EQ(editor.NoteEd->text(), "note");
        EXPECT_EQ(editor.CategoryCb->currentText(), "Banking");
        // OK is disabled while nothing has been changed yet.
        EXPECT_FALSE(editor.OKLnk->isEnabled());
        editor.SiteEd->setText("Bank A2");
        // The category is chosen by its key. Moving the site from 01 to 00 takes it out of the tab
        // from which it is being edited.
        EXPECT_TRUE(editor.SelectCategory("00"));
        editor.OKLnkClick();
    });
    pressCtrl(*window, Qt::Key_E);

    // The window stays on Banking and does not follow the site to its new category, so Bank B
    // alone is left and the count falls from 2 to 1.
    EXPECT_EQ(window->CurrentCategoryLabel(), "Banking");
    EXPECT_EQ(gridSites(*window), QStringList{"Bank B"});
    EXPECT_EQ(window->SitePageControl->tabText(window->SitePageControl->currentIndex()),
              "Banking  1");
    EXPECT_EQ(storedSites(), (std::vector<std::pair<std::string, std::string>>{{"Bank A2", "00"},
                                                                               {"Bank B", "01"}}));
    // The name of the site being edited must not outlast the command.
    EXPECT_TRUE(window->currentSiteEdited().isEmpty());
}

TEST_F(SiteCommandsTest, DeleteAsksAndNoChangesNothing) {
    auto window = openWith({{"Mail", "me", "pw"}, {"Shop", "me", "pw"}});
    scripted.answerConfirmation(false);
    window->DelAc->trigger();
    EXPECT_EQ(messages(), QStringList{"Are you sure you want to delete Mail?"});
    // The kind matters as well as the text, since this is the one on which Enter means No.
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::DeleteConfirmation) << "No by Enter";
    EXPECT_EQ(gridSites(*window), (QStringList{"Mail", "Shop"}));
    // The grid and the stored rows are checked separately, as either could lose the site without
    // the other.
    EXPECT_EQ(storedSites().size(), 2u);

    // The same command through the link, this time confirmed. The refusal left Mail selected, so
    // Mail goes and Shop stays.
    scripted.answerConfirmation(true);
    QTest::mouseClick(window->DeleteSiteLnk, Qt::LeftButton);
    EXPECT_EQ(gridSites(*window), QStringList{"Shop"});
    EXPECT_EQ(storedSites(), (std::vector<std::pair<std::string, std::string>>{{"Shop", "00"}}));
    EXPECT_EQ(window->SitePageControl->tabText(0), "All Sites  1");
}

TEST_F(SiteCommandsTest, ASiteGoneFromTheTableIsPasswordTableOutOfSync) {
    auto window = openWith({{"Mail", "me", "pw"}});
    // Deleted behind the list's back: the grid still shows it.
    TPasswordMod& passwords = modules.PasswordMod;
    // FindKey searches by the index fields, so the index on the site name is set first.
    passwords.SetIndexFieldNames("Site");
    ASSERT_TRUE(passwords.FindKey("Mail"));
    // Without its handler the deletion is not passed on, so the list keeps Mail, as the assertion
    // below confirms.
    passwords.ABSPasswordTbl.AfterDelete = nullptr;
    passwords.Delete();
    ASSERT_EQ(window->ADSFieldStr("Site"), "Mail");

    // Both commands must notice the missing row before they open anything. The two messages are
    // the only ones, so no delete question was asked, and no editor came up.
    window->ModAc->trigger();
    window->DelAc->trigger();
    EXPECT_EQ(messages(),
              (QStringList{"Password table out of sync", "Password table out of sync"}));
    EXPECT_TRUE(scripted.modalForms.isEmpty());
    EXPECT_FALSE(window->modalFormVisible());
}

TEST_F(SiteCommandsTest, GuardedCommandsDoNothingWhileADialogIsOpen) {
    auto window = openWith({{"Mail", "me", "pw", "https://mail.example"}});
    // The commands are fired from inside the script, while the generator is open. One that got
    // through would leave a second form, a message or the information window for the checks after
    // the trigger to find.
    scripted.answerModal([&](QDialog& form) {
        EXPECT_TRUE(window->modalFormVisible());
        for (ui::TAction* action :
             {window->AddAc, window->ModAc, window->DelAc, window->GenPassAc, window->ViewAc})
            action->trigger();
        // The key takes another way to the add command than the action, so it is tried too.
        QTest::keyClick(window->SiteDBGrid, Qt::Key_A, Qt::ControlModifier);
        form.done(ui::mrCancel);
    });
    window->GenPassAc->trigger();
    EXPECT_EQ(scripted.modalForms, QStringList{"PassGenFrm"});
    EXPECT_TRUE(scripted.messages.empty());
    EXPECT_FALSE(window->ViewSiteFrm->isVisible());
    EXPECT_FALSE(window->modalFormVisible());
    EXPECT_TRUE(scripted.clipboard.isEmpty());
}

TEST_F(SiteCommandsTest, CopiesPutTheFieldsAndMarkOnlyPasswordsSecret) {
    auto window = openWith({{"Mail", "me@example.org", "s3cret", "https://mail.example"}});
    // KDE's clipboard manager reads this format, and the value "secret" tells it to leave the
    // entry out of its history.
    const char* const hint = "x-kde-passwordManagerHint";

    window->UserCpy->trigger();
    EXPECT_EQ(scripted.clipboard, "me@example.org");
    EXPECT_FALSE(scripted.clipboardData->hasFormat(hint));
    QTest::mouseClick(window->CopyURLLnk, Qt::LeftButton);
    EXPECT_EQ(scripted.clipboard, "https://mail.example");
    EXPECT_FALSE(scripted.clipboardData->hasFormat(hint));
    pressCtrl(*window, Qt::Key_P);
    EXPECT_EQ(scripted.clipboard, "s3cret");
    EXPECT_EQ(scripted.clipboardData->data(hint), "secret");

    // A generated password goes the same way.
    scripted.answerModal([](QDialog& form) {
        auto& generator = dynamic_cast<TPassGenFrm&>(form);
        EXPECT_EQ(generator.PassOKLnk->text(), "Copy Password to Clipboard");
        generator.GenerateLnkClick();
        QTest::mouseClick(generator.PassOKLnk, Qt::LeftButton);
    });
    window->GenPass->trigger();
    // Nothing was set in the dialog, so its initial length of 8 applies. The text is random, so
    // only its size can be compared.
    EXPECT_EQ(scripted.clipboard.size(), 8);
    EXPECT_EQ(scripted.clipboardData->data(hint), "secret");

    // Cancelling the generator must leave the earlier copy in place.
    scripted.answerModal(ui::mrCancel);
    window->GenPassAc->trigger();
    EXPECT_EQ(scripted.clipboard.size(), 8);
}

// A copy stays on the clipboard for 30 seconds, counted down in the location bar, and no
// longer than the login; what the user copied meanwhile stays.
TEST_F(SiteCommandsTest, CopiesLeaveTheClipboardAfterThirtySecondsAndAtLogoutAndExit) {
    using namespace std::chrono_literals;
    auto window = openWith({{"Mail", "me@example.org", "s3cret", "https://mail.example"}});
    auto now = std::chrono::steady_clock::time_point{};
    // The test moves this clock by hand and calls tick() itself, so the seconds pass without
    // waiting.
    window->ClipboardClearer->setClock([&] { return now; });
    // The text without a countdown, to which the bar must return when the clipboard has been
    // cleared.
    const QString location = window->LocationPnl->text();

    pressCtrl(*window, Qt::Key_P);
    EXPECT_EQ(window->LocationPnl->text(), location + "    Clipboard cleared in 30 s");
    // After 29 of the 30 seconds the copy must still be there with 1 s left. The next second
    // reaches the limit exactly, and that is enough to clear it.
    now += 29s;
    window->ClipboardClearer->tick();
    EXPECT_EQ(scripted.clipboard, "s3cret");
    EXPECT_EQ(window->LocationPnl->text(), location + "    Clipboard cleared in 1 s");
    now += 1s;
    window->ClipboardClearer->tick();
    EXPECT_TRUE(scripted.clipboard.isEmpty());
    EXPECT_EQ(window->LocationPnl->text(), location);

    window->UserCpy->trigger();
    // Replaces the text without the window's knowledge, as a copy made in another program would.
    // At the deadline only the window's own copy may be removed.
    scripted.clipboard = "the user's own";
    now += 30s;
    window->ClipboardClearer->tick();
    EXPECT_EQ(scripted.clipboard, "the user's own");

    // A generated password goes the same way.
    scripted.answerModal([](QDialog& form) {
        auto& generator = dynamic_cast<TPassGenFrm&>(form);
        generator.GenerateLnkClick();
        QTest::mouseClick(generator.PassOKLnk, Qt::LeftButton);
    });
    window->GenPass->trigger();
    EXPECT_EQ(scripted.clipboard.size(), 8);
    // The clock stood at 60 s when this copy was made, so its time is up at 90 s: the 30 seconds
    // run from the copy itself.
    now += 30s;
    window->ClipboardClearer->tick();
    EXPECT_TRUE(scripted.clipboard.isEmpty());

    QTest::mouseClick(window->CopyURLLnk, Qt::LeftButton);
    // The clock has not moved since the copy, so it is the logout that clears the clipboard and
    // stops the countdown.
    window->LoginBtnClick();
    EXPECT_TRUE(scripted.clipboard.isEmpty()) << "still there after logout";
    EXPECT_EQ(window->ClipboardClearer->secondsLeft(), 0);

    logIn(*window, "pw");
    pressCtrl(*window, Qt::Key_P);
    // Shows that there is something to clear, since the logout before had already emptied the
    // clipboard.
    EXPECT_EQ(scripted.clipboard, "s3cret");
    window->ExitExecute();
    EXPECT_TRUE(scripted.clipboard.isEmpty()) << "still there after exit";
}

TEST_F(SiteCommandsTest, GoToOpensOnlyWebAddressesAndHidesTheWindowAfter) {
    const struct {
        const char* site;
        const char* url;
        const char* opened; // nullptr: refused
    } cases[] = {
        {"A", "https://bank.example/login", "https://bank.example/login"},
        {"B", "www.example.com", "http://www.example.com"},
        {"C", "/usr/bin/xterm", nullptr},
        {"D", "file:///etc/passwd", nullptr},
    };
    std::vector<SiteRow> sites;
    for (const auto& row : cases)
        sites.push_back({row.site, "me", "pw", row.url});
    auto window = openWith(sites);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.url);
        ASSERT_TRUE(LocateSite(*window->activeDataSet(), row.site));
        scripted.shellOpened.clear();
        scripted.messages.clear();
        // A successful opening minimizes the window. It is restored before each row, or the
        // refused C would find it still minimized from B.
        window->showNormal();
        pressCtrl(*window, Qt::Key_G);
        if (row.opened) {
            EXPECT_EQ(scripted.shellOpened, QStringList{row.opened});
            EXPECT_TRUE(scripted.messages.empty());
            EXPECT_TRUE(window->isMinimized());
        } else {
            // A refusal hands nothing on, gives one message and leaves the window as it was.
            EXPECT_TRUE(scripted.shellOpened.isEmpty());
            ASSERT_EQ(scripted.messages.size(), 1u);
            EXPECT_TRUE(scripted.messages[0].text.startsWith("Korvane opens only web and mail"));
            EXPECT_FALSE(window->isMinimized());
        }
    }
}

// The suggestion to add "http:" comes only for an address without a scheme, on a line of
// its own after the reason.
TEST_F(SiteCommandsTest, AnAddressThatCannotBeOpenedIsReportedAndTheWindowStays) {
    const QString hint = "\nSuggestion: Perhaps you forgot to put \"http:\" in your URL.";
    const struct {
        const char* url;
        QString message;
    } cases[] = {
        {"https://bank.example", "No program could open the address."},
        {"mailto:me@example.org", "No program could open the address."},
        {"www.example.com", "No program could open the address." + hint},
        {"file:///etc/passwd", "Korvane opens only web and mail addresses (http, https, ftp, "
                               "mailto), not files or programs."},
        {"/usr/bin/xterm", "Korvane opens only web and mail addresses (http, https, ftp, "
                           "mailto), not files or programs." +
                               hint},
    };
    std::vector<SiteRow> sites;
    // The address serves as the site's name as well, so LocateSite finds the row by the same text.
    for (const auto& c : cases)
        sites.push_back({c.url, "me", "pw", c.url});
    auto window = openWith(sites);
    // Lets every opening fail, so the first three addresses are reported as not opened, while the
    // last two still get the refusal.
    scripted.shellOpenSucceeds = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(LocateSite(*window->activeDataSet(), c.url));
        scripted.messages.clear();
        window->GoToAc->trigger();
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_FALSE(window->isMinimized());
    }
}

TEST_F(SiteCommandsTest, SiteInformationShowsTheSiteAndClosesBeforeTheNextCommand) {
    auto window = openWith({{"Bank A", "me", "pw", "https://a.example", "01", "a note"}},
                           {{"01", "Banking"}});
    window->SitePageControl->setCurrentIndex(0);
    QTest::mouseClick(window->ViewSiteLnk, Qt::LeftButton);
    // The window shows and hides this one form again and again, so the reference serves for the
    // whole test.
    TViewSiteFrm& view = *window->ViewSiteFrm;
    ASSERT_TRUE(view.isVisible());
    // The information window has a flag of its own and does not count as modal, so guarded
    // commands still run while it is open.
    EXPECT_TRUE(window->viewFormVisible());
    EXPECT_FALSE(view.StayOnTop());
    EXPECT_EQ(view.SiteEd->toPlainText(), "Bank A");
    // The name of the category is shown, not its stored key "01".
    EXPECT_EQ(view.CategoryEd->toPlainText(), "Banking");
    EXPECT_EQ(view.PasswordEd->toPlainText(), "pw");
    EXPECT_EQ(view.NoteEd->toPlainText(), "a note");
    EXPECT_FALSE(window->modalFormVisible());

    // Any other guarded command closes it first.
    scripted.answerModal(ui::mrCancel);
    window->AddAc->trigger();
    // The editor was cancelled, yet the information window is gone: it is closed before the
    // command runs, whatever comes of it.
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(window->viewFormVisible());

    // From the navigator that stays on top, it stays on top too.
    window->setNavStayOnTop(true);
    window->NavFrm->ViewSiteAc->trigger();
    EXPECT_TRUE(view.StayOnTop());
    // Escape must also reset the flag, just as closing by another command does.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(window->viewFormVisible());
    // The sender decides: opened from the main window's link, the form does not stay on top,
    // although the navigator's setting is still on.
    window->ViewSiteInformationExecute(window->ViewSiteLnk);
    EXPECT_FALSE(view.StayOnTop());
    view.close();
}

} // namespace
} // namespace korvane
