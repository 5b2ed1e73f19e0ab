// The converter's window: command line, enable rules, result texts and the return to Korvane,
// over a scripted conversion and scripted message boxes.
#include "migrava/Main.h"
#include "platform/ui/WindowHints.h"
#include "tests/support/Accessibility.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace korvane::migrava {
namespace {

using test::ScriptedUiServices;

// Plays the conversion module: records what the window set and ends in the state given.
class FakeConversion : public TConversion {
public:
    void SetDatabaseName(const std::string& path) override { databaseName = path; }
    void SetPassword(std::string_view value) override { password = value; }
    void SetForceConversion(bool value) override { force = value; }
    void SetSettingsFileName(const std::string&) override {}
    // Reports 40 percent while the call is still running and takes on nextState only afterwards,
    // so a progress handler that asks for State() still sees the earlier outcome. With no handler
    // set, the call just ends in nextState.
    void Convert() override {
        ++converted;
        if (OnProgress) {
            OnProgress(40);
        }
        state = nextState;
    }
    TDataModState State() const override { return state; }

    // These hold the last value the window passed, not a history; only converted accumulates over
    // several runs.
    std::string databaseName;
    std::string password;
    bool force = false;
    int converted = 0;
    TDataModState state = dmsNormal;
    // Tests set this one: Convert() overwrites state with it, so a value written to state directly
    // would be lost at the next run.
    TDataModState nextState = dmsNormal;
};

// A writable program folder: a portable copy, which keeps Data.edb beside the programs.
const test::TempDir kProgramFolder;
// Built from kProgramFolder, so it must stay defined after it. The trailing slash lets tests
// append a file name directly; a test that needs the bare folder chops one character off.
const QString kFolder = QString::fromStdString(kProgramFolder.path()) + "/";

class MainFrmTest : public ::testing::Test {
protected:
    // The window takes ownership of the fake, so its address is kept before the move. Each call
    // points conversion at the newest window's fake: set nextState after create(), and use the
    // pointer only while that window lives.
    std::unique_ptr<TMainFrm> create(const QStringList& arguments) {
        auto fake = std::make_unique<FakeConversion>();
        conversion = fake.get();
        auto frm = std::make_unique<TMainFrm>(arguments, std::move(fake), kFolder);
        return frm;
    }
    void typePassword(TMainFrm& frm, const QString& password) {
        QTest::keyClicks(frm.PasswordEd, password);
    }

    ScriptedUiServices ui;
    // Declared after ui because it refers to it: members are destroyed in reverse order, so the
    // scope ends before the services it was given go away. The member named ui does not hide the
    // namespace, since a name before :: is looked up only among namespaces, types and templates.
    ui::ScopedUiServices scoped{ui};
    FakeConversion* conversion = nullptr;
};

TEST_F(MainFrmTest, CommandLineChoosesTheModeOrEndsWithTheFirstError) {
    struct Case {
        QStringList arguments;
        QString error; // empty: none
        TConvertType mode;
        bool returnToKV;
    };
    // Switches match in either case. Checking stops at the first wrong one: "-x -y" reports
    // parameter 1 and says nothing of the second. Three arguments are not an error but give the
    // interactive run, the same as none.
    const Case cases[] = {
        {{}, "", ctTwo, false},
        {{"-r"}, "", ctOne, true},
        {{"-R"}, "", ctOne, true},
        {{"-r", "-n"}, "", ctOne, false},
        {{"-R", "-N"}, "", ctOne, false},
        {{"-x"}, "Incorrect parameter 1 (-r)", ctTwo, false},
        {{"-x", "-y"}, "Incorrect parameter 1 (-r)", ctTwo, false},
        {{"-r", "-x"}, "Incorrect parameter 2 (-n)", ctOne, true},
        {{"a", "b", "c"}, "", ctTwo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // One ui serves all the rows, so messages from the row before would otherwise count
        // against this one.
        ui.messages.clear();
        auto frm = create(c.arguments);
        const bool failed = !c.error.isEmpty();
        EXPECT_EQ(frm->TerminationRequested(), failed);
        // A row with an error is compared by its message and the termination request; its mode and
        // returnToKV are read only in the other branch.
        if (failed) {
            EXPECT_EQ(ui.messages, (std::vector<ScriptedUiServices::Message>{
                                       {ui::MessageKind::Error, c.error}}));
        } else {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(frm->ConvertType(), c.mode);
            EXPECT_EQ(frm->ReturnToKV(), c.returnToKV);
            const bool interactive = c.mode == ctTwo;
            EXPECT_EQ(frm->SelectDBBtn->isVisibleTo(frm.get()), interactive);
            EXPECT_EQ(frm->ForceConvertCb->isVisibleTo(frm.get()), interactive);
            EXPECT_EQ(frm->CancelBtn->isVisibleTo(frm.get()), !interactive);
            EXPECT_EQ(frm->windowFlags().testFlag(Qt::WindowCloseButtonHint), interactive);
            // The window manager is told so: no close function in the command-line run.
            EXPECT_EQ(ui::motifHints(frm->windowFlags())[1] & 32u, interactive ? 32u : 0u);
            EXPECT_EQ(frm->KorvaneFile(), interactive ? QString() : kFolder + "Korvane");
            EXPECT_TRUE(frm->DataFileEd->isReadOnly());
        }
        // Creating the window never starts a conversion, not even with "-r": the user still has to
        // give the password.
        EXPECT_EQ(conversion->converted, 0);
        EXPECT_EQ(frm->DataFileEd->text(), kFolder + "Data.edb");
        EXPECT_EQ(frm->width(), 330);
        // The command-line run is shorter by the row of the file button it lacks.
        EXPECT_EQ(frm->height() == 188, frm->ConvertType() == ctTwo);
        EXPECT_EQ(frm->windowTitle(), "Korvane Data Conversion");
    }
}

// Every control is named and reached by Tab; the password box says it is one and never tells
// what was typed into it.
TEST_F(MainFrmTest, AssistiveTechnologyNamesEveryControlAndNeverTellsThePassword) {
    auto frm = create({});
    frm->show();
    ASSERT_TRUE(test::activate(*frm));
    frm->PasswordEd->setFocus();
    typePassword(*frm, "Zq7#secret");
    // The typed text is handed over as a string that must not turn up. The problems come back as a
    // list, so joining them and comparing with an empty string prints each one when the test
    // fails.
    EXPECT_EQ(test::accessibilityProblems(*frm, {"Zq7#secret"}).join("\n").toStdString(), "");
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(frm->PasswordEd);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->state().passwordEdit);
    EXPECT_EQ(box->text(QAccessible::Name), "Korvane Password:");
}

TEST_F(MainFrmTest, PasswordBoxAndConvertButtonFollowTheirInputs) {
    auto frm = create({});
    frm->show();
    // The password box is enabled from the start because the file box already holds the default
    // Data.edb; Convert waits for a password as well.
    EXPECT_TRUE(frm->PasswordEd->isEnabled());
    EXPECT_FALSE(frm->ConvertBtn->isEnabled());
    typePassword(*frm, "pw");
    EXPECT_TRUE(frm->ConvertBtn->isEnabled());
    frm->PasswordEd->clear();
    EXPECT_FALSE(frm->ConvertBtn->isEnabled());

    // An empty answer stands for a cancelled dialog, which must leave the file name as it was.
    ui.answerFileDialog(""); // cancelled
    frm->SelectDBBtnClick();
    EXPECT_EQ(frm->DataFileEd->text(), kFolder + "Data.edb");
    // Emptied behind the window's back. The cancelled dialog that follows brings no new name, yet
    // the handler must still work out the enabled state and turn the password box off.
    frm->DataFileEd->clear();
    ui.answerFileDialog(""); // cancelled again: the rule still applies
    frm->SelectDBBtnClick();
    EXPECT_FALSE(frm->PasswordEd->isEnabled());

    ui.answerFileDialog("/home/u/old/Keys.edb");
    frm->SelectDBBtnClick();
    EXPECT_TRUE(frm->PasswordEd->isEnabled());
    EXPECT_EQ(frm->DataFileEd->text(), "/home/u/old/Keys.edb");
    EXPECT_EQ(frm->DataFileEd->toolTip(), "/home/u/old/Keys.edb");
    EXPECT_EQ(frm->DataBaseFileName(), "/home/u/old/Keys.edb");
    // The chosen path reaches the conversion as soon as the dialog is answered; Convert has not
    // been pressed in this test.
    EXPECT_EQ(conversion->databaseName, "/home/u/old/Keys.edb");
    // The two cancelled dialogs count too. The first one opened in the folder of the default file,
    // given without its trailing slash.
    ASSERT_EQ(ui.fileDialogs.size(), 3u);
    EXPECT_EQ(ui.fileDialogs[0].initialFolder, kFolder.chopped(1));
    EXPECT_EQ(ui.fileDialogs[0].filters[0].name, "Legacy database (*.edb)");
    EXPECT_EQ(ui.fileDialogs[0].filters[0].pattern, "*.edb");
    EXPECT_TRUE(ui.fileDialogs[0].mustExist);
}

TEST_F(MainFrmTest, InteractiveRunShowsTheTextOfEachStateAndPassesTheForceFlag) {
    auto frm = create({});
    frm->show();
    typePassword(*frm, "Geheim");
    QTest::mouseClick(frm->ForceConvertCb, Qt::LeftButton);
    EXPECT_EQ(frm->ConvertBtn->text(), "Re-Convert Database");
    const std::pair<TDataModState, QString> cases[] = {
        {dmsNormal, "Conversion completed normally."},
        {dmsBadPassword, "Invalid password! Conversion abandonded."},
        {dmsAlreadyConverted, "Already converted. Check \"Force Conversion\" to re-convert."},
        {dmsSysError, "System Error. Conversion abandonded."},
    };
    // One window goes through all four outcomes with the password typed once, so no outcome,
    // failures included, may clear the box, disable the button or close the window.
    for (const auto& [state, text] : cases) {
        conversion->nextState = state;
        QTest::mouseClick(frm->ConvertBtn, Qt::LeftButton);
        EXPECT_EQ(frm->ResultLbl->text(), text);
        EXPECT_FALSE(frm->CloseTmr->isActive());
        EXPECT_TRUE(frm->isVisible());
    }
    EXPECT_EQ(conversion->converted, 4);
    EXPECT_TRUE(conversion->force);
    EXPECT_EQ(conversion->password, "Geheim");
    EXPECT_EQ(conversion->databaseName, (kFolder + "Data.edb").toStdString());

    // Unticking must reach the conversion as well: force is still true from the runs above, so it
    // turns false only if the window passes the flag again.
    QTest::mouseClick(frm->ForceConvertCb, Qt::LeftButton);
    EXPECT_EQ(frm->ConvertBtn->text(), "Convert Database");
    QTest::mouseClick(frm->ConvertBtn, Qt::LeftButton);
    EXPECT_FALSE(conversion->force);
    EXPECT_TRUE(ui.started.empty());
}

TEST_F(MainFrmTest, APasswordTheCodePageCannotHoldIsRefusedBeforeConverting) {
    auto frm = create({});
    frm->show();
    frm->PasswordEd->setText("Пароль"); // QTest types ASCII only
    // The button is enabled, as the box is not empty, so the refusal comes from the click handler.
    // The message names the first character that does not fit, here the very first letter.
    QTest::mouseClick(frm->ConvertBtn, Qt::LeftButton);
    EXPECT_EQ(conversion->converted, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(
        ui.messages[0].text.startsWith("The password cannot contain the character 'П' (U+041F)"))
        << ui.messages[0].text.toStdString();
}

TEST_F(MainFrmTest, ProgressShowsWhileConverting) {
    auto frm = create({});
    frm->show();
    typePassword(*frm, "pw");
    // Both start at values the checks below reject, so the test also fails if the bar never
    // changes.
    bool shownDuringConvert = false;
    int valueDuringConvert = -1;
    // The fake reports progress from inside Convert(), so this runs in the middle of the click.
    // The last change wins: a reset of the bar after the 40 would show up as another value.
    QObject::connect(frm->ProgressBar, &QProgressBar::valueChanged, [&](int value) {
        shownDuringConvert = frm->ProgressBar->isVisible();
        valueDuringConvert = value;
    });
    QTest::mouseClick(frm->ConvertBtn, Qt::LeftButton);
    EXPECT_TRUE(shownDuringConvert);
    EXPECT_EQ(valueDuringConvert, 40);
    EXPECT_FALSE(frm->ProgressBar->isVisible());
    EXPECT_TRUE(frm->InteractivePnl->isEnabled());
}

TEST_F(MainFrmTest, CommandLineFailureKeepsTheWindowForAnotherAttempt) {
    // The system error text has an exclamation mark here, where the interactive run has a full
    // stop.
    const std::pair<TDataModState, QString> cases[] = {
        {dmsBadPassword, "Invalid password! Conversion abandonded."},
        {dmsSysError, "System Error! Conversion abandonded."},
    };
    for (const auto& [state, text] : cases) {
        auto frm = create({"-r"});
        frm->show();
        typePassword(*frm, "pw");
        conversion->nextState = state;
        QTest::mouseClick(frm->ConvertBtn, Qt::LeftButton);
        EXPECT_EQ(frm->ResultLbl->text(), text);
        EXPECT_TRUE(frm->CancelBtn->isVisible());
        EXPECT_FALSE(frm->CloseTmr->isActive());
        EXPECT_TRUE(frm->isVisible());
        EXPECT_FALSE(conversion->force);
    }

    auto frm = create({"-r"});
    frm->show();
    // The handler is called directly because the button is disabled while the password is empty
    // and a simulated click would not get through.
    frm->ConvertBtnClick(); // no password typed
    EXPECT_EQ(frm->ResultLbl->text(), "Invalid command line! Conversion abandonded.");
    EXPECT_EQ(conversion->converted, 0);
    // Cancelling closes the window without starting Korvane, although "-r" alone asks for the
    // return.
    QTest::mouseClick(frm->CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(ui.started.empty());
}

TEST_F(MainFrmTest, CommandLineSuccessStartsKorvaneOneSecondLaterUnlessToldNot) {
    struct Case {
        QStringList arguments;
        TDataModState state;
        bool starts;
    };
    // An already converted file counts as success here and starts Korvane, while the interactive
    // run answers the same state with advice to force the conversion.
    const Case cases[] = {
        {{"-r"}, dmsNormal, true},
        {{"-r"}, dmsAlreadyConverted, true},
        {{"-r", "-N"}, dmsNormal, false},
    };
    for (const Case& c : cases) {
        ui.started.clear();
        auto frm = create(c.arguments);
        frm->show();
        typePassword(*frm, "pw");
        conversion->nextState = c.state;
        QTest::mouseClick(frm->ConvertBtn, Qt::LeftButton);
        EXPECT_EQ(frm->ResultLbl->text(), "Conversion complete!");
        EXPECT_EQ(frm->CloseTmr->interval(), 1000);
        EXPECT_TRUE(frm->CloseTmr->isActive());
        // Nothing may start before the timer's tick: until then the window stays up with its
        // result.
        EXPECT_TRUE(ui.started.empty());
        EXPECT_TRUE(frm->isVisible());
        // The tick, through the timer's own connection, without waiting a second for it.
        ASSERT_TRUE(QMetaObject::invokeMethod(frm->CloseTmr, "timeout", Qt::DirectConnection));
        EXPECT_FALSE(frm->isVisible());
        if (c.starts) {
            EXPECT_EQ(ui.started, (std::vector<ScriptedUiServices::Start>{
                                      {kFolder + "Korvane", QStringList()}}));
        } else {
            EXPECT_TRUE(ui.started.empty());
        }
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(MainFrmTest, KorvaneThatCannotStartIsReportedAndTheWindowStillCloses) {
    auto frm = create({"-r"});
    frm->show();
    ui.startSucceeds = false;
    // Calls the timer's handler without converting first; "-r" alone is enough to make it try the
    // start.
    frm->CloseTmrTimer();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Error);
    // The system's reason comes first, then a line break, a space and the window's own sentence.
    EXPECT_EQ(ui.messages[0].text, "No such file or directory\n Cannot return to Korvane!");
    EXPECT_FALSE(frm->isVisible());
}

} // namespace
} // namespace korvane::migrava
