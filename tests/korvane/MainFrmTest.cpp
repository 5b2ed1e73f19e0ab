/*
 * Drives the real main window and data modules in a temporary folder with key presses, clicks and
 * actions, then checks the controls, window sizes, kv.ini and messages that result. Scripted
 * answers are queued before the step that opens a dialog, because the dialog runs inside that
 * step. The modules and the message log outlive a window, so a second window in the same test
 * meets the vault and messages the first one left. Settings are read when a window is created and
 * written when the program ends, so tests write kv.ini before start and read it after Exit.
 */
#include "korvane/Main.h"
#include "korvane/TimedExit.h"
#include "korvane/dialogs/Edit.h"
#include "korvane/dialogs/Pwd.h"
#include "platform/os/Files.h"
#include "platform/os/ProfileFile.h"
#include "tests/korvane/MainFrmFixture.h"

#include <QFile>
#include <QMenu>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace korvane {
namespace {

using ui::MessageKind;

using MainFrmTest = test::MainFrmFixture;

// The temporary folder starts without a Data.abs, which is what puts the window in its create
// state. The second half then follows the same window through creation to the logged-in state.
TEST_F(MainFrmTest, FirstStartOffersToCreateADatabase) {
    auto window = start();
    EXPECT_EQ(window->LoginAc->text(), "&Create Database");
    EXPECT_TRUE(window->IntroLbl->text().startsWith("Enter a password and click on Create"));
    for (QMenu* menu : {window->Password1, window->Tools1, window->Categories1})
        EXPECT_FALSE(menu->isEnabled()) << menu->objectName().toStdString();
    // Creating needs a password, so the command stays disabled until the box holds text.
    EXPECT_FALSE(window->LoginAc->isEnabled());
    EXPECT_EQ(window->ClientWidth(), 511);
    EXPECT_EQ(window->ClientHeight(), window->LoginClientHeight());
    // The casts give every entry the same pointer type; without them the loop could not deduce one
    // for the list.
    for (QWidget* hidden :
         {window->Panel3, static_cast<QWidget*>(window->SitePageControl),
          static_cast<QWidget*>(window->SiteDBGrid), static_cast<QWidget*>(window->LocationPnl)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_EQ(window->VersionNumber->text(), "&" + versionCaption());
    EXPECT_TRUE(versionCaption().startsWith("Ver ") && versionCaption().endsWith(" abs32"));

    window->LoginEd->setText("secret");
    EXPECT_TRUE(window->LoginAc->isEnabled());
    EXPECT_EQ(window->LoginBtn->text(), "&Create Database");
    answerPasswordAgain("secret");
    window->LoginBtn->click();
    EXPECT_TRUE(modules.DataMod.Connected());
    // Both tables must exist right after creation, without a further login.
    EXPECT_TRUE(modules.PasswordMod.Exists() && modules.CategoryTMod.Exists());
    EXPECT_EQ(window->IntroLbl->text(), "Enter your master password and click on Login.");
    for (QMenu* menu : {window->Password1, window->Tools1, window->Categories1})
        EXPECT_TRUE(menu->isEnabled()) << menu->objectName().toStdString();
    EXPECT_EQ(window->LoginAc->text(), "&Logout");
    EXPECT_FALSE(window->LoginEd->isEnabled());
    EXPECT_FALSE(window->Panel3->isHidden());
    EXPECT_EQ(window->ClientHeight(), 380);
    EXPECT_TRUE(scripted.messages.empty());
}

// The only entry of a new master password could hold a typing mistake: it is asked again,
// and nothing exists until both agree.
TEST_F(MainFrmTest, ANewDatabaseIsCreatedOnlyOnceThePasswordIsTypedAgainTheSame) {
    auto window = start();
    // The refused entries differ from "secret" only in a capital and in a trailing space, so the
    // comparison must neither ignore case nor trim. Cancelling is refused too, but without a
    // message.
    const struct {
        const char* again; // nullptr: the user cancels
        QStringList messages;
    } refused[] = {
        {"Secret",
         {"The two passwords are not the same, so no database was created. Type the "
          "master password, click on Create Database and type it again."}},
        {"secret ",
         {"The two passwords are not the same, so no database was created. Type the "
          "master password, click on Create Database and type it again."}},
        {nullptr, {}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.again ? c.again : "cancelled");
        // The log gathers over the whole test, so it is emptied to compare each case with its own
        // messages alone.
        scripted.messages.clear();
        if (c.again)
            answerPasswordAgain(c.again);
        else
            scripted.answerModal(ui::mrCancel);
        logIn(*window, "secret");
        // Taking the name off the list proves that the form was shown in this round, not in an
        // earlier one.
        EXPECT_EQ(scripted.modalForms.takeLast(), "ConfirmPasswordFrm");
        EXPECT_EQ(messages(), c.messages);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file("Data.abs"))));
        EXPECT_FALSE(modules.DataMod.Connected());
        // The first entry is dropped as well, since either of the two could be the mistyped one.
        EXPECT_TRUE(window->LoginEd->text().isEmpty());
        EXPECT_EQ(window->LoginAc->text(), "&Create Database");
        // A mismatch is not a failed login and must not bring the user nearer to the third try,
        // which ends the program.
        EXPECT_EQ(window->loginTries(), 0);
    }

    // The link waits for a second entry; the box starts empty at every showing.
    scripted.answerModal([](QDialog& form) {
        // The cast to a reference throws if some other form is opened, so the script cannot answer
        // the wrong dialog.
        auto& confirm = dynamic_cast<TConfirmPasswordFrm&>(form);
        EXPECT_TRUE(confirm.ConfirmPasswordEd->text().isEmpty());
        EXPECT_EQ(confirm.ConfirmPasswordEd->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(confirm.CreateLnk->isEnabled());
        QTest::keyClicks(confirm.ConfirmPasswordEd, "secret");
        EXPECT_TRUE(confirm.CreateLnk->isEnabled());
        QTest::mouseClick(confirm.CreateLnk, Qt::LeftButton);
    });
    scripted.messages.clear();
    logIn(*window, "secret");
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_TRUE(scripted.messages.empty());
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
}

TEST_F(MainFrmTest, ActionsLinksAndMenusFollowTheirCommands) {
    makeDatabase("pw");
    auto window = start();
    EXPECT_EQ(window->LoginAc->text(), "&Log In");
    EXPECT_EQ(window->IntroLbl->text(), "Enter your master password and click on Log In.");
    const struct {
        const char* action;
        const char* shortcut;
        bool enabled;
    } expected[] = {
        {"AddAc", "Ctrl+A", false},   {"ModAc", "Ctrl+E", false},   {"DelAc", "Ctrl+D", false},
        {"UserCpy", "Ctrl+N", false}, {"PassCpy", "Ctrl+P", false}, {"URLCpy", "Ctrl+U", false},
        {"GoToAc", "Ctrl+G", false},  {"ViewAc", "Ctrl+I", false},  {"GenPassAc", "Ctrl+S", true},
        {"EdCatAc", "", true},        {"MulCatAc", "", true},       {"SelCatAc", "", false},
        {"ExportAc", "", true},       {"LoginAc", "", false},       {"ExitAc", "", true},
    };
    // Equals the number of rows above, so an action added to the window without a row here fails
    // the test.
    ASSERT_EQ(window->ActionList1->count(), 15);
    for (const auto& row : expected) {
        ui::TAction* action = window->ActionList1->find(row.action);
        // Stops the test at a missing action, as the next lines would follow a null pointer.
        ASSERT_NE(action, nullptr) << row.action;
        EXPECT_EQ(action->shortcut(), QKeySequence(row.shortcut)) << row.action;
        EXPECT_EQ(action->isEnabled(), row.enabled) << row.action;
    }
    // The link takes its key hint and its disabled state from ModAc, whose shortcut in the table
    // is Ctrl+E.
    EXPECT_EQ(window->EditSiteLnk->text(), "Edit this site... (Ctrl+E)");
    EXPECT_FALSE(window->EditSiteLnk->isEnabled());
    // Menu items as the menus name them; most read as their action does.
    const std::pair<const char*, const char*> items[] = {
        {"Exit2", "E&xit Korvane"}, {"Login1", "&Log In"}, {"Export1", "&Export..."}};
    for (const auto& [name, caption] : items)
        EXPECT_EQ(window->findChild<QAction*>(name)->text(), caption) << name;
    EXPECT_EQ(window->ExportAc->text(), "Export site information...");
    EXPECT_FALSE(window->findChild<QAction*>("Login1")->isEnabled());

    window->VersionBtn->click();
    EXPECT_EQ(window->VersionBtn->text(), versionCaption());
    // The button toggles, so a second click brings the first caption back.
    window->VersionBtn->click();
    EXPECT_EQ(window->VersionBtn->text(), "About");
}

// Every password box of the program shows its characters as "*".
TEST_F(MainFrmTest, PasswordBoxesShowStars) {
    makeDatabase("pw");
    auto window = start();
    TConfirmPasswordFrm confirm(window.get());
    for (QLineEdit* box :
         {window->LoginEd, window->EditFrm->PasswordEd,
          window->findChild<QLineEdit*>("NewPasswordEd"),
          window->findChild<QLineEdit*>("ConfirmPasswordEd"), confirm.ConfirmPasswordEd}) {
        // Two of the boxes are looked up by name, and a lookup that finds nothing gives null.
        ASSERT_TRUE(box);
        // The ë takes two bytes in UTF-8, so the text is seven bytes but six characters. Six stars
        // show that characters are counted.
        box->setText("sëcret");
        EXPECT_EQ(box->displayText(), "******") << box->objectName().toStdString();
        box->clear();
    }
}

TEST_F(MainFrmTest, LogoutKeepsTheFullWindowSizeForTheNextLogin) {
    makeDatabase("pw");
    auto window = start();
    logIn(*window, "pw");
    ASSERT_TRUE(modules.DataMod.Connected());
    EXPECT_FALSE(window->FixedBorder());
    // Unlike both the default size and the login size, so finding it again after the next login
    // can only mean that it was remembered.
    window->SetClientSize(640, 420);
    window->LoginBtn->click(); // Logout
    EXPECT_FALSE(modules.DataMod.Connected());
    EXPECT_EQ(window->LoginAc->text(), "&Log In");
    // Logged out, the window shrinks to its login size. That size must not replace the remembered
    // 640 by 420.
    EXPECT_EQ(window->ClientWidth(), 511);
    EXPECT_EQ(window->ClientHeight(), window->LoginClientHeight());
    EXPECT_TRUE(window->SiteDBGrid->isHidden());
    EXPECT_TRUE(window->LoginEd->isEnabled());
    EXPECT_EQ(window->LoginEd->text(), "");
    EXPECT_FALSE(window->LoginAc->isEnabled()) << "nothing to log in with";
    EXPECT_FALSE(window->LoginBtn->isEnabled());
    logIn(*window, "pw");
    EXPECT_EQ(window->ClientWidth(), 640);
    EXPECT_EQ(window->ClientHeight(), 420);

    // Narrowed below 511 it springs back, and to more where the links need more.
    window->SetClientWidth(300);
    // 300 is below the minimum. That minimum is 511 or more, depending on how much room the links
    // take, hence the exact check against the method and the lower bound after it.
    EXPECT_EQ(window->ClientWidth(), window->MinimumOpenClientWidth());
    EXPECT_GE(window->ClientWidth(), 511);
}

TEST_F(MainFrmTest, ThirdWrongPasswordOfTheRunEndsThroughTheTimedExit) {
    makeDatabase("pw");
    auto window = start();
    // The count runs as follows: this is failure one, the correct password after it changes
    // nothing, the empty box is failure two, and "again wrong" at the end is failure three.
    logIn(*window, "wrong");
    EXPECT_EQ(messages(), QStringList{"Invalid Password!"});
    EXPECT_EQ(window->LoginEd->text(), "");
    logIn(*window, "pw");
    window->LoginBtn->click(); // a success in between does not reset the count
    // Enter in an empty box still tries, and fails.
    QTest::keyClick(window->LoginEd, Qt::Key_Return);
    EXPECT_EQ(window->loginTries(), 2);
    // Neither a failed try nor a logout writes the settings. The file appears only once the
    // program ends, which is checked again below.
    EXPECT_FALSE(fileExists(file("kv.ini")));

    bool closedByItsTimer = false;
    // Runs inside the logIn call further down, while the form is open. It captures by reference,
    // so the flag has to be declared outside it and is read only after that call returns.
    scripted.answerModal([&](QDialog& form) {
        auto& timedExit = dynamic_cast<TTimedExitFrm&>(form);
        EXPECT_EQ(timedExit.windowTitle(), "Exiting...");
        EXPECT_EQ(window->LoginEd->text(), "") << "no typed dots under the window";
        EXPECT_EQ(timedExit.TimedExit->interval(), 3000);
        timedExit.show();
        EXPECT_TRUE(timedExit.TimedExit->isActive());
        timedExit.TimedExitTimer(); // the tick, without waiting three seconds for it
        // The tick has to close the form with mrOk and also stop the timer, or it would fire again
        // on a closed form.
        closedByItsTimer = timedExit.result() == ui::mrOk && !timedExit.TimedExit->isActive();
    });
    logIn(*window, "again wrong");
    EXPECT_TRUE(closedByItsTimer);
    EXPECT_TRUE(window->sessionEnding());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(fileExists(file("kv.ini")));
    EXPECT_EQ(scripted.modalForms, QStringList{"TimedExitFrm"});
    // No box holds the ending program: the two earlier failures showed theirs, this one none.
    EXPECT_EQ(messages(), (QStringList{"Invalid Password!", "Invalid Password!"}));
}

TEST_F(MainFrmTest, DisconnectAndReConnectWithoutThePassword) {
    makeDatabase("pw");
    auto window = start();
    logIn(*window, "pw");
    window->SetClientSize(600, 400);
    // The handler of the Tools menu sets the caption of Disconnect1, so it is called by hand
    // before each look at the text, as opening the menu would do.
    window->Tools1Click();
    EXPECT_EQ(window->Disconnect1->text(), "&Disconnect");
    window->Disconnect1->trigger();
    EXPECT_FALSE(modules.DataMod.Connected());
    // The window counts as having a modal form open while disconnected, though none is shown;
    // reconnecting must clear both flags.
    EXPECT_TRUE(window->temporaryShutdown() && window->modalFormVisible());
    // 294 wide, or wider where the menu bar needs it.
    EXPECT_EQ(window->ClientWidth(), window->DisconnectedClientWidth());
    EXPECT_GE(window->ClientWidth(), 294);
    EXPECT_EQ(window->ClientHeight(), 52);
    EXPECT_FALSE(window->Panel2->isHidden());
    // Tools has to stay enabled because its Disconnect item is now the menu's way to reconnect.
    // LoginAc is off, so the user cannot start a login on top of the suspended session.
    EXPECT_TRUE(window->Tools1->isEnabled());
    EXPECT_FALSE(window->Categories1->isEnabled());
    EXPECT_FALSE(window->LoginAc->isEnabled());
    window->Tools1Click();
    EXPECT_EQ(window->Disconnect1->text(), "Re&Connect");

    window->ReConnectBtn->click();
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_FALSE(window->SiteDBGrid->isHidden());
    EXPECT_TRUE(window->Categories1->isEnabled());
    EXPECT_FALSE(window->temporaryShutdown() || window->modalFormVisible());
    EXPECT_TRUE(window->Panel2->isHidden());
    // The size from before the disconnect comes back, not the narrow one.
    EXPECT_EQ(window->ClientWidth(), 600);
    EXPECT_EQ(window->ClientHeight(), 400);
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(MainFrmTest, ExitWithoutIniWritesAllTenKeysInOrder) {
    auto window = start();
    EXPECT_EQ(window->savedClientHeight(), 380);
    EXPECT_TRUE(window->Loc1->isChecked());
    window->ExitAc->trigger();
    const std::string written = readFile("kv.ini");
    // Entries without a value are those that depend on the screen or are empty by default; for
    // them only the presence and the place of the key are checked.
    const char* keys[] = {"StayOnTop=1",
                          "NavTop=0",
                          "NavLeft=0",
                          "Top=",
                          "Left=",
                          "SavedClientHeight=380",
                          "SavedClientWidth=511",
                          "BackupDir=",
                          "NavFind=1",
                          "LocationVisible=0"};
    size_t at = written.find("[Main]");
    ASSERT_NE(at, std::string::npos) << written;
    for (const char* key : keys) {
        // The newline ties the key to the start of a line; without it "Top=" would also be found
        // inside "NavTop=0". The search begins at "[Main]", whose own line end serves the first
        // key.
        const size_t found = written.find(std::string("\n") + key, at);
        ASSERT_NE(found, std::string::npos) << key << " in " << written;
        // Each search goes on from just behind the last match, so a key that stands earlier in the
        // file than it should is not found and the order is proved.
        at = found + 1;
    }
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainFrmTest, SettingsAreReadAtCreationAndWrittenBackAtExit) {
    // SavedClientWidth and NavLeft are left out, so the file also stands for one that holds only
    // some of the keys.
    writeFile("kv.ini", "[Main]\nStayOnTop=0\nNavTop=7\nTop=33\nLeft=44\nSavedClientHeight=410\n"
                        "BackupDir=/backups/\nNavFind=x\nLocationVisible=1\n");
    makeDatabase("pw");
    auto window = start();
    EXPECT_FALSE(window->navStayOnTop());
    EXPECT_EQ(window->navTop(), 7);
    EXPECT_EQ(window->savedClientHeight(), 410);
    EXPECT_EQ(window->backupDir(), "/backups/");
    EXPECT_TRUE(window->navFind()); // not a number: the default
    // QPoint takes x first, so Left=44 comes before Top=33.
    EXPECT_EQ(window->pos(), QPoint(44, 33));
    logIn(*window, "pw");
    // Looked at only after login, because the panel stays hidden before it whatever the setting
    // says.
    EXPECT_FALSE(window->LocationPnl->isHidden());
    window->ExitExecute();
    const ProfileFile ini(file("kv.ini"));
    EXPECT_EQ(ini.readInteger("Main", "SavedClientHeight", 0), 410);
    EXPECT_TRUE(ini.readBool("Main", "LocationVisible", false));
    EXPECT_EQ(ini.readString("Main", "BackupDir", ""), "/backups/");
}

// Marks a file immutable, so that not even its owner can clear its read-only attribute;
// false where the file system or the user's rights do not allow it.
bool setImmutable(const std::string& path, bool immutable) {
    // Reading is enough for these two requests, and the file is read-only at this point, so
    // opening it for writing could fail.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Only the one bit is changed; the other flags the file system has set are written back as
    // they were read.
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // The test of done comes first, so if the flags could not be read nothing is written and a
    // made-up value never reaches the file.
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

TEST_F(MainFrmTest, ReadOnlyIniIsMadeWritableOrLeftAloneWithAMessage) {
    writeFile("kv.ini", "[Main]\nNavTop=5\n");
    setReadOnly(file("kv.ini"), true);
    auto window = start();
    // Changes a value that was 5 in the file, so that a 9 read back proves the file was written.
    window->setNavPosition(window->navLeft(), 9);
    window->ExitExecute();
    // The attribute is cleared for good, not put back after writing.
    EXPECT_FALSE(isReadOnly(file("kv.ini")));
    EXPECT_EQ(ProfileFile(file("kv.ini")).readInteger("Main", "NavTop", 0), 9);
    EXPECT_TRUE(scripted.messages.empty());

    // A read-only file whose attribute cannot be cleared.
    setReadOnly(file("kv.ini"), true);
    // Setting this flag needs a privilege that ordinary users lack and a file system that supports
    // it, so the second half is skipped where either is wanting.
    if (!setImmutable(file("kv.ini"), true))
        GTEST_SKIP() << "cannot make a file immutable here";
    // The new window is complete before the assignment destroys the old one, so the two exist
    // together for a moment.
    window = start();
    window->setNavPosition(window->navLeft(), 11);
    window->ExitExecute();
    // Has to happen before the test ends, since an immutable file cannot be deleted and the
    // temporary folder could not be removed. No check that leaves the test early may stand between
    // setting the flag and this line.
    setImmutable(file("kv.ini"), false);
    const std::vector<test::ScriptedUiServices::Message> expected = {
        {MessageKind::Information, "Can't write to ini file because it's a readonly file."}};
    EXPECT_EQ(scripted.messages, expected);
    // Still the 9 from the first half: the 11 was dropped and the file was left whole.
    EXPECT_EQ(ProfileFile(file("kv.ini")).readInteger("Main", "NavTop", 0), 9);
    EXPECT_TRUE(window->sessionEnding());
}

TEST_F(MainFrmTest, LegacyFileAloneAsksToConvertAndStartsMigrava) {
    writeFile("Data.edb", "old");
    // Both answers leave the window not ready, but only yes starts the converter. That gives two
    // questions and one started program after the loop.
    for (bool yes : {true, false}) {
        scripted.answerConfirmation(yes);
        auto window = start();
        EXPECT_FALSE(window->appReady());
    }
    ASSERT_EQ(scripted.messages.size(), 2u);
    EXPECT_EQ(scripted.messages[0].kind, MessageKind::Confirmation);
    EXPECT_TRUE(scripted.messages[0].text.startsWith("The old Korvane data file needs to be "
                                                     "converted"));
    ASSERT_EQ(scripted.started.size(), 1u);
    // The converter is looked for in the folder the window was given, not on the search path.
    EXPECT_EQ(scripted.started[0].program, QString::fromStdString(folder.path()) + "/Migrava");
    EXPECT_EQ(scripted.started[0].arguments, QStringList{"-r"});

    // A converter that cannot be started is named, with the system's reason.
    scripted.messages.clear();
    scripted.startSucceeds = false;
    scripted.answerConfirmation(true);
    // The window is a temporary that is gone at the end of this statement; the messages remain in
    // the log.
    EXPECT_FALSE(start()->appReady());
    // Entry 0 is the question and entry 1 the failure. Should the second be missing, value gives
    // an empty text, which fails the check below instead of reading past the end.
    const QString said = messages().value(1);
    EXPECT_TRUE(said.startsWith("The converter Migrava could not be started: ") &&
                said.endsWith(".") && !said.contains("http:"))
        << said.toStdString();

    // With Data.abs beside it the legacy file is ignored.
    scripted.messages.clear();
    // Data.edb is still in the folder from the start of the test, so only the new Data.abs makes
    // the difference here.
    makeDatabase("pw");
    auto window = start();
    EXPECT_TRUE(window->appReady());
    EXPECT_TRUE(scripted.messages.empty());
}

} // namespace
} // namespace korvane
