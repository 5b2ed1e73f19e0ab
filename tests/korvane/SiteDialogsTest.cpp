/*
 * Drives the site editor, the password generator and the site view through Qt events and direct
 * handler calls, then compares widget states, results and message texts. The editor tests start
 * from one helper that fills the main window's own editor and shows it, so the window is kept for
 * as long as the editor is used. Message boxes and modal forms go to a scripted service, which
 * records the texts and answers a form with a reply queued beforehand. The generator tests that
 * expect messages install that service themselves, as they run outside the fixture.
 */
#include "korvane/dialogs/PassGen.h"
#include "korvane/dialogs/PasswordRules.h"
#include "korvane/dialogs/ViewSite.h"
#include "platform/ui/Colors.h"
#include "tests/korvane/SitesFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QToolButton>

namespace korvane {
namespace {

// The base fixture supplies openWith, messages() and the scripted services; what is added here is
// a known starting state, so the editor tests can name exact texts.
class SiteDialogsTest : public test::SitesFixture {
protected:
    // The editor as the main window shows it for an edit, shown and focused.
    std::unique_ptr<TMainFrm> showEditor() {
        // No sites and one category: the editor's category box then holds two entries, "Banking"
        // and "None".
        auto window = openWith({}, {{"01", "Banking"}});
        TEditFrm& editor = *window->EditFrm;
        // The boxes are filled before show(). The first test then finds the OK link disabled, so
        // these texts do not count as the user's changes.
        editor.SiteEd->setText("Mail");
        editor.UserNameEd->setText("me");
        editor.PasswordEd->setText("old");
        editor.SetCategoryCode("01");
        editor.show();
        editor.activateWindow();
        // QApplication::focusWidget() answers for the active window, so the focus checks depend on
        // this wait. It is an EXPECT because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
        return window;
    }
};

TEST_F(SiteDialogsTest, TheEditorsOKLinkWaitsForAChangeAndTheRequiredFields) {
    auto window = showEditor();
    TEditFrm& editor = *window->EditFrm;
    EXPECT_EQ(editor.CategoryCb->currentText(), "Banking");
    EXPECT_EQ(editor.CategoryCb->count(), 2);
    EXPECT_FALSE(editor.OKLnk->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), editor.SiteEd);

    // Moves the cursor to the end without selecting. With "Mail" selected, the X would replace it
    // and the Backspace could not restore the old text.
    editor.SiteEd->end(false);
    QTest::keyClick(editor.SiteEd, Qt::Key_X);
    EXPECT_TRUE(editor.OKLnk->isEnabled());
    QTest::keyClick(editor.SiteEd, Qt::Key_Backspace);
    EXPECT_EQ(editor.SiteEd->text(), "Mail");
    EXPECT_TRUE(editor.OKLnk->isEnabled()) << "changed back still counts";
    editor.UserNameEd->clear();
    EXPECT_FALSE(editor.OKLnk->isEnabled());
    editor.UserNameEd->setText(" ");
    EXPECT_TRUE(editor.OKLnk->isEnabled()) << "a blank counts as filled";

    editor.SiteEd->clear();
    editor.PasswordEd->clear();
    // The handler is called directly because the link is disabled with these boxes empty; it
    // checks the fields again by itself. The user name still holds a blank, so it is missing from
    // the list in the message.
    editor.OKLnkClick();
    EXPECT_EQ(messages(), QStringList{"The following field(s) must be completed: \n\r"
                                      "  - Site\n\r  - Password\n\r"});
    // A refused save leaves the editor open, which is why the test has to close it with done().
    EXPECT_TRUE(editor.isVisible());
    editor.done(ui::mrCancel);
}

// Nothing is cut at a field's width: typing stops there, a paste that does not fit is
// refused whole with a message, and the room left shows near the end.
TEST_F(SiteDialogsTest, TheBoxesRefuseWhatPassesTheFieldsWidthAndShowTheRoomLeft) {
    auto window = showEditor();
    TEditFrm& editor = *window->EditFrm;
    // Pairs a box with the object name of its room label, its width and the words the message uses
    // for it. The password's row names the clear box, since that is where a password is typed.
    const struct {
        QLineEdit* box;
        const char* room;
        int width;
        const char* name;
    } cases[] = {
        {editor.SiteEd, "SiteRoomLbl", 255, "site description"},
        {editor.UserNameEd, "UserNameRoomLbl", 40, "user name"},
        {editor.PlainTextEd, "PasswordRoomLbl", 40, "password"},
        {editor.NoteEd, "NoteRoomLbl", 255, "note"},
        {editor.URLEd, "URLRoomLbl", 255, "URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* room = editor.findChild<QLabel*>(c.room);
        ASSERT_TRUE(room);
        // Messages are dropped per row, so the count of one at the end of the loop belongs to this
        // box alone.
        scripted.messages.clear();
        // The clear password box is hidden while the password is masked, and a hidden widget
        // cannot take the focus.
        c.box->show();
        c.box->setFocus();
        // Leaves room for 12: 243 characters in a box of 255, 28 in a box of 40. The label is
        // still hidden at 12 and shown at 10, after the two typed letters; nothing here fixes what
        // it does at 11.
        c.box->setText(QString(c.width - 12, 'a'));
        EXPECT_FALSE(room->isVisibleTo(&editor));
        QTest::keyClicks(c.box, "bc");
        EXPECT_TRUE(room->isVisibleTo(&editor));
        // Beside a long caption the words may be shortened.
        EXPECT_TRUE(room->text() == "10 characters left" || room->text() == "10 left")
            << room->text().toStdString();

        // A paste of 11 into the room of 10: refused, the box as it was.
        QGuiApplication::clipboard()->setText(QString(11, 'p'));
        // Without a selection the paste can only add. Selected text would be replaced and so make
        // more room than the 10 characters under test.
        c.box->end(false);
        c.box->paste();
        // Runs what the paste may have left in the event queue, so that the box and the messages
        // are read in their final state.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.box->text(), QString(c.width - 12, 'a') + "bc");
        EXPECT_EQ(messages(), QStringList{QString("The text does not fit: the %1 holds at most "
                                                  "%2 characters, and there is room for 10 "
                                                  "more. Nothing was pasted.")
                                              .arg(c.name)
                                              .arg(c.width)});

        // Exactly the room fits; one more typed character does nothing, without a message.
        QGuiApplication::clipboard()->setText(QString(10, 'p'));
        // For a width of 40 this is 28 + 2 + 10 = 40, so the paste is taken whole and the Z that
        // follows finds no room. The ending "pppp" shows that the Z did not replace a character
        // either.
        c.box->paste();
        QTest::keyClick(c.box, Qt::Key_Z);
        QCoreApplication::processEvents();
        EXPECT_EQ(c.box->text().size(), c.width);
        EXPECT_TRUE(c.box->text().endsWith("pppp"));
        EXPECT_TRUE(room->text().startsWith("0 ")) << room->text().toStdString();
        // Still the one refusal from before: neither the fitting paste nor the dropped key added a
        // message.
        EXPECT_EQ(scripted.messages.size(), 1u);
    }
    editor.SiteEd->setFocus();

    // A password longer than the field, put there by the program, is refused on saving.
    editor.PasswordEd->setText(QString(41, 'g'));
    scripted.messages.clear();
    // Site and user name still hold the full-width texts from the loop, so the required fields
    // pass and the length of 41 is what stops the save.
    editor.OKLnkClick();
    EXPECT_EQ(messages(), QStringList{"The password has 41 characters, but can hold at most 40."});
    EXPECT_TRUE(editor.isVisible());
    editor.done(ui::mrCancel);
}

// Two boxes stand for one password: PasswordEd keeps the value, and PlainTextEd takes its place
// while it is edited. Entering the first copies the text over and moves the focus; saving copies
// it back.
TEST_F(SiteDialogsTest, ThePasswordIsEditedInClearAndSavedFromTheClearBox) {
    auto window = showEditor();
    TEditFrm& editor = *window->EditFrm;
    QTest::mouseClick(editor.PasswordEd, Qt::LeftButton);
    editor.PasswordEd->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(editor.PlainTextEd->isVisible());
    EXPECT_EQ(editor.PlainTextEd->text(), "old");
    EXPECT_EQ(QApplication::focusWidget(), editor.PlainTextEd);
    EXPECT_TRUE(editor.OKLnk->isEnabled()) << "entering the box counts as a change";

    // The letters land after "old" and give "older", so entering the box leaves the cursor at the
    // end with nothing selected.
    QTest::keyClicks(editor.PlainTextEd, "er");
    editor.OKLnkClick();
    EXPECT_EQ(editor.result(), ui::mrOk);
    EXPECT_EQ(editor.PasswordEd->text(), "older");
    EXPECT_FALSE(editor.PlainTextEd->isVisible());
    // The clear box is emptied as well as hidden, so the password does not stay behind in it after
    // the save.
    EXPECT_TRUE(editor.PlainTextEd->text().isEmpty());
    EXPECT_EQ(editor.CategoryCode(), "01");
}

TEST_F(SiteDialogsTest, ShowPasswordShowsItWhileTheButtonIsHeld) {
    auto window = showEditor();
    TEditFrm& editor = *window->EditFrm;
    // Press and release are sent separately, because the state between them is what counts here.
    QTest::mousePress(editor.RevealLnk, Qt::LeftButton);
    EXPECT_TRUE(editor.PlainTextEd->isVisible());
    EXPECT_EQ(editor.PlainTextEd->text(), "old");
    QTest::mouseRelease(editor.RevealLnk, Qt::LeftButton);
    EXPECT_FALSE(editor.PlainTextEd->isVisible());
    EXPECT_TRUE(editor.PlainTextEd->text().isEmpty());

    // Released elsewhere: it stays shown until the next press and release on the link.
    QTest::mousePress(editor.RevealLnk, Qt::LeftButton);
    // The point (-5, -5) lies outside the link, so this release does not hide the password as the
    // one before did.
    QTest::mouseRelease(editor.RevealLnk, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_TRUE(editor.PlainTextEd->isVisible());
    editor.done(ui::mrCancel);
}

TEST_F(SiteDialogsTest, AConfirmedGeneratedPasswordReplacesTheSitesPassword) {
    auto window = showEditor();
    TEditFrm& editor = *window->EditFrm;
    QString okCaption;
    // The answer is queued before the click, since the click opens the form and the new password
    // is expected as soon as it returns. The cast to a reference throws if a different form opens,
    // which fails the test.
    scripted.answerModal([&](QDialog& form) {
        auto& generator = dynamic_cast<TPassGenFrm&>(form);
        // Read while the form is open and checked after it has closed.
        okCaption = generator.PassOKLnk->text();
        generator.PasswordTxt->setText("Generated1");
        generator.done(ui::mrOk);
    });
    QTest::mouseClick(editor.PassGenLnk, Qt::LeftButton);
    EXPECT_EQ(okCaption, "Copy Password to Site");
    EXPECT_EQ(editor.PasswordEd->text(), "Generated1");
    EXPECT_TRUE(editor.OKLnk->isEnabled());

    // A cancelled generator leaves the password from the first run in place.
    scripted.answerModal(ui::mrCancel);
    editor.PassGenLnkClick();
    EXPECT_EQ(editor.PasswordEd->text(), "Generated1");
    editor.done(ui::mrCancel);
}

// The category box is a pick-only list of its own: the categories by label, "None" among
// them under its own name; opening it opens no other window.
TEST_F(SiteDialogsTest, TheCategoryBoxIsAPickOnlyListOfTheCategories) {
    auto window = showEditor();
    TEditFrm& editor = *window->EditFrm;
    EXPECT_FALSE(editor.CategoryCb->isEditable());
    QStringList items;
    for (int i = 0; i < editor.CategoryCb->count(); ++i)
        items << editor.CategoryCb->itemText(i);
    EXPECT_EQ(items, (QStringList{"Banking", "None"}));
    editor.CategoryCb->showPopup();
    EXPECT_TRUE(scripted.modalForms.isEmpty());
    EXPECT_TRUE(editor.CategoryCb->view()->isVisible());
    // The list is closed first, so the Down key below goes to the box itself and steps the choice
    // from "Banking" to "None".
    editor.CategoryCb->hidePopup();

    EXPECT_EQ(editor.CategoryCb->currentText(), "Banking");
    QTest::keyClick(editor.CategoryCb, Qt::Key_Down);
    EXPECT_EQ(editor.CategoryCb->currentText(), "None");
    EXPECT_TRUE(editor.OKLnk->isEnabled()) << "a choice is a change";
    editor.OKLnkClick();
    // "None" is a real entry with the code "00", not an empty code.
    EXPECT_EQ(editor.CategoryCode(), "00");
}

// A site can carry a code that the category list lacks. The editor has to hold that code apart
// from the box's index, which is -1 here, or saving another field would lose it.
TEST_F(SiteDialogsTest, ACodeNoCategoryHasIsKept) {
    auto window = showEditor();
    TEditFrm& editor = *window->EditFrm;
    // Closed first, so that the code is set before show(), in the same order as in the helper.
    editor.done(ui::mrCancel);
    editor.SetCategoryCode("42");
    editor.show();
    EXPECT_EQ(editor.CategoryCb->currentIndex(), -1);
    editor.NoteEd->setText("changed");
    editor.OKLnkClick();
    EXPECT_EQ(editor.result(), ui::mrOk);
    EXPECT_EQ(editor.CategoryCode(), "42");
}

// A source that always draws the same value.
class FixedRandom : public RandomSource {
public:
    // Gives the highest value the range allows, so a generator that uses it as an index picks the
    // last character of its set, 'z' for the lower-case letters.
    std::uint32_t Below(std::uint32_t n) override {
        ++draws;
        return n - 1;
    }
    // Counts the calls, which lets a test tell how many random values one password takes.
    int draws = 0;
};

TEST(PassGenFrmTest, GeneratesFromTheSystemSourceWithTheInitialSettings) {
    TPassGenFrm generator(nullptr);
    // Random is a pointer that can be exchanged, so the source is compared by address here and
    // replaced further down.
    EXPECT_EQ(generator.Random, &systemRandom());
    EXPECT_EQ(generator.MinimumTxt->text(), "8");
    EXPECT_EQ(generator.MaximumTxt->text(), "8");
    EXPECT_FALSE(generator.PassOKLnk->isEnabled());
    generator.GenerateLnkClick();
    const std::string made = generator.PasswordTxt->text().toStdString();
    EXPECT_EQ(made.size(), 8u);
    EXPECT_EQ(made.find_first_not_of(LowerCaseSet), std::string::npos);
    EXPECT_TRUE(generator.PassOKLnk->isEnabled());
    // Blanks do not count as a password here, unlike in the editor's user name box, where a single
    // blank is enough.
    generator.PasswordTxt->setText("   ");
    EXPECT_FALSE(generator.PassOKLnk->isEnabled());

    FixedRandom fixed;
    generator.Random = &fixed;
    generator.GenerateLnkClick();
    EXPECT_EQ(generator.PasswordTxt->text(), "zzzzzzzz");
    // Eight draws for eight letters: with minimum and maximum both 8, the length takes no draw of
    // its own.
    EXPECT_EQ(fixed.draws, 8);
}

TEST(PassGenFrmTest, LengthBoxesAreCheckedOnLeavingAndOpenCasesGiveAMessage) {
    test::ScriptedUiServices scripted;
    ui::ScopedUiServices installed(scripted);
    TPassGenFrm generator(nullptr);
    // The rows run in order on one form and build on each other: the last one goes back to 12
    // because the row before it was accepted. Too large or too small a number becomes the nearest
    // bound, 30 to 24 and 0 to 1, while text that is no number gives way to the last good value.
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* message; // nullptr: accepted
        const char* after;
    } cases[] = {
        {generator.MaximumTxt, "30", "Number is greater than the maximum size.", "24"},
        {generator.MaximumTxt, "0", nullptr, "0"},
        {generator.MinimumTxt, "0", "Number is less than the minimum size.", "1"},
        {generator.MinimumTxt, "12", nullptr, "12"},
        {generator.MinimumTxt, "abc", "'abc' is not a valid integer value", "12"},
    };
    for (const auto& row : cases) {
        scripted.messages.clear();
        row.box->setText(row.typed);
        // The form is not shown, so no focus events arrive and the leave handlers are called by
        // hand.
        row.box == generator.MaximumTxt ? generator.MaximumTxtExit() : generator.MinimumTxtExit();
        if (row.message) {
            ASSERT_EQ(scripted.messages.size(), 1u) << row.typed;
            EXPECT_EQ(scripted.messages[0].text, row.message);
        } else {
            EXPECT_TRUE(scripted.messages.empty()) << row.typed;
        }
        EXPECT_EQ(row.box->text(), row.after) << row.typed;
    }

    // Minimum 12, Maximum 0: no password, a message.
    generator.PasswordTxt->setText("kept");
    scripted.messages.clear();
    // On leaving, a box is checked against its own bounds and not against the other box, which is
    // how 12 and 0 can stand together. Generating compares the two and leaves the old password
    // alone when they clash.
    generator.GenerateLnkClick();
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].text, "The minimum length is greater than the maximum length.");
    EXPECT_EQ(generator.PasswordTxt->text(), "kept");

    // Set without leaving the box, so its leave handler has not seen the "x" and generating has to
    // read the number itself.
    generator.MaximumTxt->setText("x");
    scripted.messages.clear();
    generator.GenerateLnkClick();
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].text, "'x' is not a valid integer value");

    // The minimum is still 12 after both refusals. One click adds 1, even with "x" in the maximum
    // box.
    QTest::mouseClick(generator.MinimumUd->UpBtn, Qt::LeftButton);
    EXPECT_EQ(generator.MinimumTxt->text(), "13");
}

TEST(PassGenFrmTest, LeavingALengthBoxChecksItAndGivesItTheFocusBack) {
    test::ScriptedUiServices scripted;
    ui::ScopedUiServices installed(scripted);
    TPassGenFrm generator(nullptr);
    generator.show();
    generator.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&generator));
    generator.MaximumTxt->setFocus();
    generator.MaximumTxt->setText("30");
    // Moving the focus on runs the check of the box being left. Exactly one message is expected,
    // so handing the focus back must not start the check a second time.
    generator.MinimumTxt->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].text, "Number is greater than the maximum size.");
    EXPECT_EQ(generator.MaximumTxt->text(), "24");
    EXPECT_EQ(QApplication::focusWidget(), generator.MaximumTxt);
}

TEST(ViewSiteFrmTest, RowsAreAsHighAsTheirTextAndAnyClickOrKeyCloses) {
    TViewSiteFrm view(nullptr);
    bool visible = false;
    // Called on showing and on hiding alike; the flag follows the last report.
    view.VisibleChanged = [&](bool shown) { visible = shown; };
    view.SetSite("Bank");
    // Three words of 60 letters, too wide to share a line, so the note needs at least three lines
    // and its row has to grow.
    view.SetNote(std::string(60, 'w') + " " + std::string(60, 'w') + " " + std::string(60, 'w'));
    view.show();
    EXPECT_TRUE(visible);
    // A field that was not set shows ten blanks and still takes a row one line high.
    EXPECT_EQ(view.UserNameEd->toPlainText(), QString(10, ' '));
    EXPECT_EQ(view.UserNamePnl->height(), view.FontHeight);
    EXPECT_GE(view.NotePnl->height(), 3 * view.FontHeight);
    // Five rows of one line and the note's row; the form adds 22 to their sum.
    EXPECT_EQ(view.DisplaysHeight, 5 * view.FontHeight + view.NotePnl->height());
    EXPECT_EQ(view.height(), view.DisplaysHeight + 22);
    EXPECT_EQ(view.width(), 434);

    // Hovering one row lights them all.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // The event is sent straight to the site's row, so the result does not hang on where the real
    // pointer is. The colour is then read from the password's row.
    QApplication::sendEvent(view.SitePnl, &enter);
    EXPECT_EQ(view.PasswordEd->palette().color(QPalette::Base), ui::clInactiveBorder());

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(visible);
    view.show();
    // The click lands on a row, not on the form itself, and must close the form all the same.
    // Showing it again between the checks also proves that a closed view can be reused.
    QTest::mouseClick(view.NotePnl, Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    view.show();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
}

} // namespace
} // namespace korvane
