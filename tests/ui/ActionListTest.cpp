/*
 * Checks a list of named actions: lookup by name and index, running of handlers, shortcuts
 * competing with a focused edit, change signals, and errors thrown by a handler. The fixture fills
 * the list with three actions before each test, and the tests fetch them again by name. Execution
 * is observed through OnExecute, which receives the action itself as sender.
 */
#include "platform/ui/ActionList.h"

#include "platform/os/Exception.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedUiServices.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

class ActionListTest : public testing::Test {
protected:
    ActionListTest() {
        list.add("AddAc", "Add a new site...", QKeySequence("Ctrl+A"));
        list.add("URLCpy", "Copy the URL", QKeySequence("Ctrl+U"));
        list.add("EdCatAc", "Edit Categories...");
    }
    TActionList list;
};

TEST_F(ActionListTest, FindsActionsByNameWithoutCase) {
    // Lookup ignores case but not spaces, so "URLCpy " misses. A miss gives -1, and since at(-1)
    // is null, the comparison of find with at holds for the misses too.
    const struct {
        const char* name;
        int index;
    } cases[] = {{"AddAc", 0},    {"UrlCpy", 1}, {"urlcpy", 1},  {"EDCATAC", 2},
                 {"Missing", -1}, {"", -1},      {"URLCpy ", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(list.indexOf(c.name), c.index) << c.name;
        EXPECT_EQ(list.find(c.name), list.at(c.index)) << c.name;
    }
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at(3), nullptr);
    // The stored spelling survives a lookup written in another case.
    EXPECT_EQ(list.find("urlcpy")->objectName(), "URLCpy");
    EXPECT_EQ(list.find("urlcpy")->shortcut(), QKeySequence("Ctrl+U"));
    EXPECT_EQ(list.actions().size(), 3);
}

TEST_F(ActionListTest, TriggerRunsTheHandlerWhileEnabled) {
    TAction* add = list.find("AddAc");
    QObject* sender = nullptr;
    int runs = 0;
    add->OnExecute = [&](QObject* s) {
        sender = s;
        ++runs;
    };
    add->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sender, add);

    add->setEnabled(false);
    add->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(list.find("EdCatAc")->Execute()); // no handler
}

TEST_F(ActionListTest, ShortcutsComeBeforeTheFocusedEditsKeys) {
    QWidget window;
    auto* edit = new QLineEdit("bank", &window);
    // The list is attached before CloseAc is added, so Ctrl+X below works only if later additions
    // reach the window as well.
    list.attachTo(window);
    TAction* late = list.add("CloseAc", "Close Navigator", QKeySequence("Ctrl+X"));
    QStringList ran;
    for (TAction* action : {list.find("AddAc"), late})
        action->OnExecute = [&ran](QObject* sender) { ran << sender->objectName(); };
    window.show();
    edit->setFocus();
    // Shortcuts and keyboard focus depend on an active window, so without this wait the key
    // presses would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // With "bank" selected, Ctrl+X would empty the edit if the key reached it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "bank"); // not cut
    edit->deselect();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(edit->hasSelectedText()); // not selected
    EXPECT_EQ(ran, (QStringList{"CloseAc", "AddAc"}));

    list.find("AddAc")->setEnabled(false); // a disabled action leaves the key to the edit
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), "bank");
    EXPECT_EQ(ran.size(), 2);
}

TEST_F(ActionListTest, ChangesAreAnnounced) {
    TAction* copy = list.find("URLCpy");
    // Each of the three setters changes one property from its current value, giving one signal
    // apiece.
    QSignalSpy changed(copy, &QAction::changed);
    copy->setEnabled(false);
    copy->setText("Copy it");
    copy->setVisible(false);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(ActionListTest, AnEscapingErrorEndsInTheErrorBox) {
    test::ScriptedUiServices scripted;
    // Declared after the services it refers to, so it is destroyed before them.
    ScopedUiServices installed(scripted);
    // The exception must not leave trigger(), or the test would end here instead of finding one
    // message.
    list.find("AddAc")->OnExecute = [](QObject*) { throw Exception("Site already exists"); };
    list.find("AddAc")->trigger();
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(scripted.messages[0].text, "Site already exists");
}

} // namespace
} // namespace korvane::ui
