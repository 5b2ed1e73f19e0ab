/*
 * Checks the dialog frame's layout, its title bar text and its closing rules. The fixture shows a
 * frame of fixed size, so exact geometry can be compared; the tests then retitle it, press Escape
 * or close it.
 */
#include "platform/ui/DialogFrame.h"

#include "platform/ui/Colors.h"
#include "platform/ui/ModalResult.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

class DialogFrameTest : public testing::Test {
protected:
    DialogFrameTest() {
        frame.setWindowTitle("Site Editor");
        // The height divides into a bar of 17 and a body of 257, which makes 274.
        frame.resize(358, 274);
        frame.show();
    }
    TDialogFrame frame;
};

TEST_F(DialogFrameTest, DragBarAcrossTheTopAboveTheFramedBody) {
    EXPECT_TRUE(frame.windowFlags() & Qt::FramelessWindowHint);
    // The public members and the lookup by object name must lead to the same widgets.
    EXPECT_EQ(frame.findChild<DragBar*>("MovePnl"), frame.MovePnl);
    EXPECT_EQ(frame.findChild<QFrame*>("CentralPnl"), frame.CentralPnl);
    EXPECT_EQ(frame.findChild<QWidget*>("MainPnl"), frame.MainPnl);

    EXPECT_EQ(frame.MovePnl->geometry(), QRect(0, 0, 358, 17));
    EXPECT_EQ(frame.MovePnl->color(), QColor(204, 0, 51));
    EXPECT_EQ(frame.MovePnl->text(), "Site Editor");
    EXPECT_TRUE(frame.MovePnl->font().bold());

    EXPECT_EQ(frame.CentralPnl->geometry(), QRect(0, 17, 358, 257));
    EXPECT_EQ(frame.MainPnl->parentWidget(), frame.CentralPnl);
    // A child's geometry is relative to its parent, so it is compared with rect() and not with the
    // parent's own geometry.
    EXPECT_TRUE(frame.CentralPnl->rect().contains(frame.MainPnl->geometry()));
    EXPECT_LT(frame.MainPnl->width(), frame.CentralPnl->width()); // the frame shows around it

    // A title set after showing reaches the bar too.
    frame.setWindowTitle("Change Password");
    EXPECT_EQ(frame.MovePnl->text(), "Change Password");
}

TEST_F(DialogFrameTest, ClosingWithoutAResultIsCancelAndEscDoesNotClose) {
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_TRUE(frame.isVisible());
    // No button has set a result, so closing must supply mrCancel.
    frame.close();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(frame.result(), mrCancel);
}

} // namespace
} // namespace korvane::ui
