// Leaving Korvane: the Exit command from the keyboard, and kv.ini where it cannot be written
// or where the program stops while writing it.
#include "korvane/Main.h"
#include "platform/os/ProfileFile.h"
#include "tests/korvane/MainFrmFixture.h"

#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using ui::MessageKind;
using MainFrmExitTest = test::MainFrmFixture;

// Alt+X on the menu bar's own "E&xit" ends the program, whether the login panel (with its
// own "E&xit Korvane" button) or the site list is showing.
TEST_F(MainFrmExitTest, AltXRunsTheExitOfTheMenuBar) {
    makeDatabase("pw");
    for (bool loggedIn : {false, true}) {
        auto window = start();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (loggedIn) {
            logIn(*window, "pw");
            ASSERT_TRUE(modules.DataMod.Connected());
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                        Qt::Key_X, Qt::AltModifier);
        EXPECT_TRUE(window->sessionEnding()) << "logged in: " << loggedIn;
        EXPECT_FALSE(window->isVisible()) << "logged in: " << loggedIn;
    }
    EXPECT_TRUE(scripted.messages.empty());
}

// A kv.ini that cannot be written for any reason (here a folder holds its name) gets the
// read-only message, and the program still ends.
TEST_F(MainFrmExitTest, UnwritableIniIsToldAndTheProgramStillEnds) {
    makeDatabase("pw");
    std::filesystem::create_directory(file("kv.ini"));
    auto window = start();
    logIn(*window, "pw");
    window->ExitAc->trigger();
    const std::vector<test::ScriptedUiServices::Message> expected = {
        {MessageKind::Information, "Can't write to ini file because it's a readonly file."}};
    EXPECT_EQ(scripted.messages, expected);
    EXPECT_TRUE(window->sessionEnding());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(std::filesystem::is_empty(file("kv.ini")));
}

// Exit puts a whole new kv.ini in place of the old one, keeping the user's other lines: a
// program stopped while writing leaves the old file as it was, never a cut one.
TEST_F(MainFrmExitTest, ExitReplacesTheIniWholeKeepingOtherLines) {
    writeFile("kv.ini", "; mine\n[Other]\nKeep=yes\n[Main]\nNavTop=5\n");
    const std::string before = readFile("kv.ini");
    std::ifstream heldOpen(file("kv.ini"), std::ios::binary);
    auto window = start();
    window->setNavPosition(window->navLeft(), 9);
    window->ExitExecute();
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(heldOpen), {}), before);
    const ProfileFile ini(file("kv.ini"));
    EXPECT_EQ(ini.readInteger("Main", "NavTop", 0), 9);
    EXPECT_EQ(ini.readString("Other", "Keep", ""), "yes");
    EXPECT_EQ(readFile("kv.ini").rfind("; mine", 0), 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    EXPECT_TRUE(scripted.messages.empty());
}

} // namespace
} // namespace korvane
