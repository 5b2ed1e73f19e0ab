/*
 * Checks both sides of the UiServices interface: the scripted services that answer without a user,
 * and the Qt code behind the real dialogs, clipboard and URLs. Scripted tests install a
 * ScriptedUiServices through ScopedUiServices, queue answers, call through services() and then
 * compare what was recorded. Message boxes and file dialogs of the Qt side are built and inspected
 * without being run. Where a real modal form does run, a timer started beforehand has to close it,
 * or the test would hang.
 */
#include "platform/ui/UiServices.h"

#include "platform/ui/QtUiServices.h"
#include "tests/support/ScriptedUiServices.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

using test::ScriptedUiServices;

TEST(UiServicesTest, ScopedServicesReplaceAndRestore) {
    UiServices* before = &services();
    ScriptedUiServices outer, inner;
    {
        ScopedUiServices first(outer);
        {
            ScopedUiServices second(inner);
            EXPECT_EQ(&services(), &inner);
        }
        // Each scope puts back what it replaced, not a fixed default: leaving the inner one brings
        // back outer, and leaving the outer one brings back before.
        EXPECT_EQ(&services(), &outer);
    }
    EXPECT_EQ(&services(), before);
}

TEST(UiServicesTest, AnUnscriptedCallFailsTheTestInsteadOfWaiting) {
    // Nothing is installed in this test, so the calls reach the services the test program starts
    // with. The macro passes only if the call raises exactly one non-fatal failure containing the
    // given text.
    EXPECT_NONFATAL_FAILURE(services().showError("Can't backup"),
                            "unscripted message box: Can't backup");
    EXPECT_NONFATAL_FAILURE(services().shellOpen("www.example.com"),
                            "unscripted shell open: www.example.com");
    QDialog form;
    form.setObjectName("EditFrm");
    EXPECT_NONFATAL_FAILURE(services().showModal(form), "unscripted modal form: EditFrm");
    // The unscripted call returned without showing the form, so no nested event loop was left
    // waiting for a user.
    EXPECT_FALSE(form.isVisible());
}

TEST(UiServicesTest, ScriptedServicesRecordCallsAndGiveQueuedAnswers) {
    ScriptedUiServices scripted;
    ScopedUiServices installed(scripted);
    // Answers are used up in the order queued: "Go ahead?" takes true, "Really?" takes false, and
    // "Unanswered?" finds the queue empty and gets false.
    scripted.answerConfirmation(true);
    scripted.answerConfirmation(false);
    scripted.answerFileDialog("/backup/Data.abs", 1);
    scripted.shellOpenSucceeds = false;

    services().showError("Can't backup /x/Data.abs");
    EXPECT_TRUE(services().confirm("Go ahead?"));
    EXPECT_FALSE(services().confirm("Really?"));
    EXPECT_FALSE(services().confirm("Unanswered?"));
    services().showInformation("Done");
    FileDialogRequest save;
    save.kind = FileDialogKind::Save;
    save.title = "Backup Passwords";
    const FileDialogResult chosen = services().fileDialog(save);
    // One file dialog answer was queued for two requests, so this second one comes back as
    // cancelled.
    const FileDialogResult cancelled = services().fileDialog(save);
    services().setClipboardText("secret");
    EXPECT_FALSE(services().shellOpen("www.example.com"));
    EXPECT_TRUE(services().startProgram("/opt/kv/migrava", {"-r"}));

    using M = ScriptedUiServices::Message;
    // All kinds of message share one list in call order, and a confirmation without a queued
    // answer is recorded like the others.
    const std::vector<M> expected{{MessageKind::Error, "Can't backup /x/Data.abs"},
                                  {MessageKind::Confirmation, "Go ahead?"},
                                  {MessageKind::Confirmation, "Really?"},
                                  {MessageKind::Confirmation, "Unanswered?"},
                                  {MessageKind::Information, "Done"}};
    EXPECT_EQ(scripted.messages, expected);
    EXPECT_EQ(chosen.fileName, "/backup/Data.abs");
    EXPECT_EQ(chosen.filterIndex, 1);
    EXPECT_FALSE(cancelled.accepted());
    // An ASSERT, because the next line indexes the list and must not run if it is empty.
    ASSERT_EQ(scripted.fileDialogs.size(), 2u);
    EXPECT_EQ(scripted.fileDialogs[0].title, "Backup Passwords");
    EXPECT_EQ(services().clipboardText(), "secret");
    EXPECT_EQ(scripted.shellOpened, QStringList{"www.example.com"});
    // The outer parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(scripted.started,
              (std::vector<ScriptedUiServices::Start>{{"/opt/kv/migrava", {"-r"}}}));
    // Running out of answers does not fail at the call itself; it is noted here with the kind of
    // dialog and its text or title.
    EXPECT_EQ(scripted.unanswered,
              (QStringList{"confirmation: Unanswered?", "file dialog: Backup Passwords"}));
}

TEST(UiServicesTest, ASecretOnTheDesktopsClipboardCarriesThePasswordManagerHint) {
    // Used directly rather than through services(), so the text really lands on the application's
    // clipboard.
    QtUiServices desktop;
    desktop.setClipboardSecret("s3cret");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "s3cret");
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), "secret");

    desktop.setClipboardText("me@example.org");
    // The clipboard is asked again because its earlier contents, which data points to, are
    // replaced by now. Ordinary text must not inherit the hint from the secret before it.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat("x-kde-passwordManagerHint"));
}

TEST(UiServicesTest, ScriptedModalFormsAreAnsweredWhileShown) {
    ScriptedUiServices scripted;
    ScopedUiServices installed(scripted);
    QDialog form;
    form.setObjectName("PwdFrm");
    bool shownWhileAnswered = false;
    // An answer can be a function that acts on the form while it is open, or just a result code as
    // in the next one queued.
    scripted.answerModal([&](QDialog& f) {
        shownWhileAnswered = f.isVisible();
        f.done(mrOk);
    });
    scripted.answerModal(mrCancel);
    scripted.answerModal([](QDialog&) {}); // forgets to close the form

    // Four calls meet three answers: the function closes with mrOk, the code gives mrCancel, the
    // function that does nothing ends in mrNone, and the last call finds no answer and gets
    // mrCancel.
    EXPECT_EQ(services().showModal(form), mrOk);
    EXPECT_TRUE(shownWhileAnswered);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(services().showModal(form), mrCancel);
    EXPECT_EQ(services().showModal(form), mrNone);
    EXPECT_EQ(services().showModal(form), mrCancel);
    EXPECT_EQ(scripted.modalForms, QStringList(4, "PwdFrm"));
    // The two cases are told apart: an answer that ran but left the form open, and a call that had
    // no answer at all.
    EXPECT_EQ(scripted.unanswered,
              (QStringList{"modal form left open: PwdFrm", "modal form: PwdFrm"}));
}

TEST(UiServicesTest, MessageBoxesOfTheThreeKinds) {
    const struct {
        MessageKind kind;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton byEnter; // NoButton: the style's choice
    } cases[] = {
        {MessageKind::Error, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton},
        {MessageKind::Confirmation, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoButton},
        // Enter alone never deletes.
        {MessageKind::DeleteConfirmation, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No},
        {MessageKind::Information, QMessageBox::Information, QMessageBox::Ok,
         QMessageBox::NoButton},
    };
    for (const auto& c : cases) {
        // The box is only built, not executed, so its properties can be read without an event loop
        // waiting for a click.
        const auto box = makeMessageBox(c.kind, "The text");
        EXPECT_EQ(box->windowTitle(), "Korvane");
        EXPECT_EQ(box->text(), "The text");
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        EXPECT_EQ(box->parentWidget(), nullptr); // the default position, centred on screen
        // Only the DeleteConfirmation row names a button here; for the others the default is left
        // unchecked because it depends on the style.
        if (c.byEnter != QMessageBox::NoButton) {
            EXPECT_EQ(box->defaultButton(), box->button(c.byEnter));
        }
    }
}

// A modal form blocks its owner's window alone: the tray icon's window and the tray menu
// stay usable while it is open.
TEST(UiServicesTest, AModalFormBlocksOnlyItsOwnersWindow) {
    QPushButton owner("Add a new site");
    owner.show();
    // The menu is a child of the very window the form blocks, so the copy counted below shows that
    // a popup of a blocked owner still works.
    QMenu trayMenu(&owner);
    QAction* copy = trayMenu.addAction("Copy the password");
    QPushButton icon("K"); // the tray icon's own window
    icon.show();
    // Clicks sent to a window that is not yet on screen could be lost, so the test stops here if
    // the icon never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&icon));
    int copies = 0, iconClicks = 0, ownerClicks = 0;
    QObject::connect(copy, &QAction::triggered, [&] { ++copies; });
    QObject::connect(&icon, &QPushButton::clicked, [&] { ++iconClicks; });
    QObject::connect(&owner, &QPushButton::clicked, [&] { ++ownerClicks; });
    // The parent decides what is blocked: owner is the form's parent, while icon is a separate
    // top-level window.
    QDialog form(&owner);
    // showModal does not return until the form closes, so the clicks are queued first and run from
    // the event loop it starts.
    QTimer::singleShot(0, [&] {
        // Clicks go to the window handles, so they pass through Qt's window-level handling, where
        // a modal block is applied. Sent straight to the widget, they would not test it.
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, owner.rect().center());
        QTest::mouseClick(icon.windowHandle(), Qt::LeftButton, {}, icon.rect().center());
        // popup returns at once, unlike exec, so the same function can go on to click the menu's
        // entry.
        trayMenu.popup(QPoint(40, 40));
        QTest::mouseClick(trayMenu.windowHandle(), Qt::LeftButton, {},
                          trayMenu.actionGeometry(copy).center());
        // Ends the showModal call below; without it the test would never get to its checks.
        form.done(mrCancel);
    });
    QtUiServices().showModal(form);
    EXPECT_EQ(ownerClicks, 0);
    EXPECT_EQ(iconClicks, 1);
    EXPECT_EQ(copies, 1);
}

TEST(UiServicesTest, FileDialogsShowTheirFilters) {
    const struct {
        FileFilter filter;
        const char* shown;
    } cases[] = {
        {{"Passwords", "*.abs"}, "Passwords (*.abs)"},
        {{"Text (Tab delimited) (*.txt)", "*.txt"}, "Text (Tab delimited) (*.txt)"},
        {{"Other", "*.*"}, "Other (*)"},
        {{"Legacy database (*.edb)", "*.edb"}, "Legacy database (*.edb)"},
    };
    // A label that already ends in its pattern is kept, one without it gets the pattern in
    // parentheses, and "*.*" is shown as "*".
    for (const auto& c : cases)
        EXPECT_EQ(nameFilter(c.filter), c.shown);

    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Export to a Text File";
    request.initialFolder = "/tmp";
    request.fileName = "Data.txt";
    request.filters = {{"Text (Tab delimited) (*.txt)", "*.txt"},
                       {"CSV (Comma delimited) (*.csv)", "*.csv"}};
    request.defaultSuffix = "txt";
    const auto dialog = makeFileDialog(request);
    EXPECT_EQ(dialog->windowTitle(), "Export to a Text File");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(),
              (QStringList{"Text (Tab delimited) (*.txt)", "CSV (Comma delimited) (*.csv)"}));
    EXPECT_EQ(dialog->defaultSuffix(), "txt");
    // The suffix follows the filter the user picks.
    emit dialog->filterSelected("CSV (Comma delimited) (*.csv)");
    // Emitting the signal stands for the user's choice, so this also checks that makeFileDialog
    // connected it: picking the CSV filter turns "txt" into "csv".
    EXPECT_EQ(dialog->defaultSuffix(), "csv");
    emit dialog->filterSelected("Text (Tab delimited) (*.txt)");
    EXPECT_EQ(dialog->defaultSuffix(), "txt");
    // A suffix is derived only from a single plain pattern; a wildcard extension or two patterns
    // give an empty one.
    EXPECT_EQ(suffixOf({"Other", "*.*"}), "");
    EXPECT_EQ(suffixOf({"Passwords", "*.abs *.ABS"}), "");

    // Starts again from the defaults, so that mustExist is the only setting behind the file mode.
    request = FileDialogRequest();
    request.mustExist = true;
    EXPECT_EQ(makeFileDialog(request)->fileMode(), QFileDialog::ExistingFile);
}

TEST(UiServicesTest, ShellOpensFilesAndUrls) {
    const struct {
        const char* given;
        const char* url;
    } cases[] = {
        {"https://example.com/login", "https://example.com/login"},
        {"www.example.com", "http://www.example.com"},
        {" www.example.com ", "http://www.example.com"},
        {"/home/me/Data.abs", "file:///home/me/Data.abs"},
        {"mailto:me@example.com", "mailto:me@example.com"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shellUrl(c.given).toString(), c.url) << c.given;
    // Empty text gives an invalid URL, which a caller can test for before opening anything.
    EXPECT_FALSE(shellUrl("").isValid());
}

} // namespace
} // namespace korvane::ui
