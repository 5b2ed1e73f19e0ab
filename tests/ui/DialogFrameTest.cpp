/*
 * Checks a frameless dialog that draws its own title bar and turns Enter and Esc into presses of
 * its links. The fixture shows the frame at a fixed size, so a test can compare exact geometry.
 * Keys are sent to the focused control or to the frame itself, and the outcome is read from click
 * counters, visibility and the modal result.
 */
#include "platform/ui/DialogFrame.h"

#include "platform/ui/Colors.h"
#include "platform/ui/ModalResult.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

class DialogFrameTest : public testing::Test {
protected:
    DialogFrameTest() {
        frame.setWindowTitle("Site Editor");
        frame.resize(358, 274);
        frame.show();
    }
    TDialogFrame frame;
};

TEST_F(DialogFrameTest, DragBarAcrossTheTopAboveTheFramedBody) {
    EXPECT_TRUE(frame.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame.findChild<DragBar*>("MovePnl"), frame.MovePnl);
    EXPECT_EQ(frame.findChild<QFrame*>("CentralPnl"), frame.CentralPnl);
    EXPECT_EQ(frame.findChild<QWidget*>("MainPnl"), frame.MainPnl);

    EXPECT_EQ(frame.MovePnl->geometry(), QRect(0, 0, 358, 17));
    EXPECT_EQ(frame.MovePnl->color(), QColor(204, 0, 51));
    EXPECT_EQ(frame.MovePnl->text(), "Site Editor");
    EXPECT_TRUE(frame.MovePnl->font().bold());

    // The body takes what the bar leaves: 274 minus 17 is 257, starting at y 17.
    EXPECT_EQ(frame.CentralPnl->geometry(), QRect(0, 17, 358, 257));
    EXPECT_EQ(frame.MainPnl->parentWidget(), frame.CentralPnl);
    EXPECT_TRUE(frame.CentralPnl->rect().contains(frame.MainPnl->geometry()));
    EXPECT_LT(frame.MainPnl->width(), frame.CentralPnl->width()); // the frame shows around it

    frame.setWindowTitle("Change Password");
    EXPECT_EQ(frame.MovePnl->text(), "Change Password");
}

// Enter runs the OK link unless it is disabled or the focused control takes Enter itself;
// Esc runs the first enabled of the cancel links.
TEST_F(DialogFrameTest, EnterAndEscRunTheOkAndCancelLinks) {
    struct Link : TLinkControl {
        using TLinkControl::TLinkControl;
        // The control is told of the press and of the release. Counting only the release makes one
        // key stroke one click.
        void pressedByKey(bool down) override {
            if (!down)
                ++clicks;
        }
        int clicks = 0;
    };
    auto* edit = new QLineEdit(frame.MainPnl);
    auto* ok = new Link(frame.MainPnl);
    auto* cancelChanges = new Link(frame.MainPnl);
    auto* close = new Link(frame.MainPnl);
    // The order of the cancel links matters: close gets Esc only once cancelChanges is disabled.
    frame.setKeyLinks(ok, {cancelChanges, close});
    for (QWidget* control : {static_cast<QWidget*>(edit), static_cast<QWidget*>(ok),
                             static_cast<QWidget*>(cancelChanges), static_cast<QWidget*>(close)})
        control->show();
    edit->setFocus();
    frame.activateWindow();
    // Without an active window the edit would not really have the focus, and the key handling
    // depends on which control has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    QTest::keyClick(edit, Qt::Key_Return);
    // The keypad's Enter has a key code of its own, so it is checked apart from Return.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ok->clicks, 2);
    ok->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(ok->clicks, 2);

    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(cancelChanges->clicks, 1);
    cancelChanges->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(close->clicks, 1);
    close->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(frame.isVisible());

    // A focused link takes Enter for itself.
    ok->setEnabled(true);
    close->setEnabled(true);
    close->setFocus();
    // The count of close goes from 1 to 2 while ok stays at 2, although ok is enabled again and
    // would otherwise get the key.
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_EQ(close->clicks, 2);
    EXPECT_EQ(ok->clicks, 2);
}

TEST_F(DialogFrameTest, ClosingWithoutAResultIsCancelAndEscDoesNotClose) {
    // No key links are set in this test, so Esc finds nothing to run and must not fall back to
    // closing the dialog.
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_TRUE(frame.isVisible());
    frame.close();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(frame.result(), mrCancel);
}

} // namespace
} // namespace korvane::ui
