/*
 * Checks a label that behaves as a link: its font follows hover and press, and it raises mouse and
 * click events that the keyboard and assistive technology can trigger too. The fixture logs every
 * event as text in one list, so a test can compare the exact order of enter, down, up, click and
 * leave. Pointer crossings are sent by a helper, while presses, releases and keys come from QTest.
 * Two tests at the end work without the fixture and check the room a link claims in a layout.
 */
#include "korvane/dialogs/LinkLbl.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace korvane {
namespace {

class LinkLblTest : public testing::Test {
protected:
    // The handlers are set before the window is shown, so no event can be missed. A failed wait is
    // reported with EXPECT because the ASSERT macros return from the function, which a constructor
    // does not allow.
    LinkLblTest() {
        window.resize(300, 100);
        link->move(10, 10);
        link->OnMouseEnter = [this](QObject* sender) { log(sender, "enter"); };
        link->OnMouseLeave = [this](QObject* sender) { log(sender, "leave"); };
        link->OnMouseDown = [this](QObject* sender, Qt::MouseButton button, ui::TShiftState shift,
                                   QPoint pos) { logMouse(sender, "down", button, shift, pos); };
        link->OnMouseUp = [this](QObject* sender, Qt::MouseButton button, ui::TShiftState shift,
                                 QPoint pos) { logMouse(sender, "up", button, shift, pos); };
        link->OnClick = [this](QObject* sender) { log(sender, "click"); };
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void log(QObject* sender, const QString& event) {
        // An event from another sender is logged as "wrong sender", so every comparison with an
        // expected list fails on it.
        events << (sender == link ? event : "wrong sender");
    }
    // Gives text such as "down 52,8". The suffix appears unless the button is the left one and the
    // shift state holds just that button without modifiers. This is asked of the release too,
    // where Qt's own event no longer lists the released button.
    void logMouse(QObject* sender, const QString& event, Qt::MouseButton button,
                  ui::TShiftState shift, QPoint pos) {
        const bool leftOnly =
            button == Qt::LeftButton && shift == ui::TShiftState{Qt::LeftButton, Qt::NoModifier};
        log(sender, QString("%1 %2,%3%4")
                        .arg(event)
                        .arg(pos.x())
                        .arg(pos.y())
                        .arg(leftOnly ? "" : " wrong button"));
    }

    // The pointer moves to a point of the window with no button held. The crossing of the
    // label's edge is sent as the desktop sends it; the offscreen platform does not track
    // the pointer between windows reliably.
    void pointerTo(QPoint inWindow) {
        // Only a change of side sends an event. Moving from one point of the label to another
        // sends nothing, as there is no crossing.
        const bool inLabel = link->geometry().contains(inWindow);
        if (inLabel && !pointerInLabel) {
            QEnterEvent enter(link->mapFromParent(inWindow), inWindow,
                              window.mapToGlobal(inWindow));
            QCoreApplication::sendEvent(link, &enter);
        } else if (!inLabel && pointerInLabel) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(link, &leave);
        }
        pointerInLabel = inLabel;
    }
    // Changed by pointerTo alone. A leave that the label reports by itself, after a release
    // elsewhere, does not show up here.
    bool pointerInLabel = false;
    QPoint inside() const { return link->geometry().center(); }
    QPoint outside() const { return {250, 80}; }

    QWidget window;
    // The window owns the label and deletes it. It has to be declared before the label, which
    // needs it as parent.
    TMyLinkLabel* link = new TMyLinkLabel("NewSiteLnk", "Add a new site (Ctrl+A)", &window);
    QStringList events;
};

TEST_F(LinkLblTest, StartsWithTheDefaultFontsAndTheHandCursor) {
    const struct {
        ui::TFont font;
        QColor color;
        bool bold, underline;
    } cases[] = {
        {link->DefaultFont(), Qt::blue, false, true},
        {link->MouseEnterFont(), Qt::blue, true, false},
        {link->MouseDownFont(), Qt::red, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.font.color, c.color);
        EXPECT_EQ(c.font.font.bold(), c.bold);
        EXPECT_EQ(c.font.font.underline(), c.underline);
    }
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->objectName(), "NewSiteLnk");
}

TEST_F(LinkLblTest, FontFollowsThePointerAndTheReleaseClicks) {
    // Positions reach the handlers in the label's own coordinates, so the window point is
    // converted before it is used for the press and for the expected text.
    const QPoint at = link->mapFromParent(inside());
    const QString where = QString("%1,%2").arg(at.x()).arg(at.y());
    pointerTo(inside());
    EXPECT_EQ(link->displayedFont(), link->MouseEnterFont());
    QTest::mousePress(link, Qt::LeftButton, {}, at);
    EXPECT_EQ(link->displayedFont(), link->MouseDownFont());
    EXPECT_EQ(events, (QStringList{"enter", "down " + where}));
    QTest::mouseRelease(link, Qt::LeftButton, {}, at);
    EXPECT_EQ(events, (QStringList{"enter", "down " + where, "up " + where, "click"}));
    // Normal font after the click although the pointer is still there.
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
    // A move within the label must not bring the hover font back after a click; that takes a leave
    // and a new enter.
    pointerTo(inside() + QPoint(1, 0));
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
    pointerTo(outside());
    pointerTo(inside());
    EXPECT_EQ(link->displayedFont(), link->MouseEnterFont());
    // The first four entries are the enter, down, up and click already checked above.
    EXPECT_EQ(events.mid(4), (QStringList{"leave", "enter"}));
}

TEST_F(LinkLblTest, ReleasingElsewhereClicksNothing) {
    pointerTo(inside());
    QTest::mousePress(link, Qt::LeftButton, {}, link->mapFromParent(inside()));
    QTest::mouseRelease(link, Qt::LeftButton, {}, link->mapFromParent(outside()));
    EXPECT_FALSE(events.contains("click"));
    // The three events are enter, down and leave. The release outside gives neither an up nor a
    // click, and the leave comes without a call to pointerTo.
    EXPECT_EQ(events.size(), 3) << events.join(" / ").toStdString();
    EXPECT_EQ(events.last(), "leave");
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
}

TEST_F(LinkLblTest, OtherButtonsAreNotClicks) {
    pointerTo(inside());
    events.clear();
    // The right button raises no down or up either, and the hover font stays.
    QTest::mouseClick(link, Qt::RightButton, {}, link->mapFromParent(inside()));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(link->displayedFont(), link->MouseEnterFont());
}

TEST_F(LinkLblTest, ADisabledLinkReactsToNothing) {
    pointerTo(inside());
    link->setEnabled(false); // under the pointer: it no longer looks hovered
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
    pointerTo(outside());
    // Drops what was logged before and while the link was disabled, so that the crossings and the
    // click below have to add nothing.
    events.clear();
    pointerTo(inside());
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->mapFromParent(inside()));
    pointerTo(outside());
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(LinkLblTest, ANewDefaultFontShowsAtOnce) {
    pointerTo(inside());
    const ui::TFont white = ui::styledFont(link->font(), Qt::white, ui::fsBold | ui::fsUnderline);
    // The pointer is over the link, yet the new default font replaces the hover font at once.
    // setCommonFonts below also returns the display to the default font.
    link->setDefaultFont(white);
    EXPECT_EQ(link->displayedFont(), white);

    link->setCommonFonts();
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
    for (const ui::TFont* font :
         {&link->DefaultFont(), &link->MouseEnterFont(), &link->MouseDownFont()}) {
        EXPECT_EQ(font->font.family(), "Tahoma");
        EXPECT_EQ(font->font.pointSize(), 8);
    }
    EXPECT_EQ(link->MouseDownFont(),
              ui::styledFont(ui::tahoma8(), Qt::red, ui::fsBold | ui::fsUnderline));
}

// Caption() keeps the text as given and text() holds what is drawn. A single & before a letter is
// dropped, && becomes one &, and a & at the very end stays because nothing follows it to mark.
TEST_F(LinkLblTest, AccessMarksAreNotShown) {
    const struct {
        const char* caption;
        const char* shown;
    } cases[] = {
        {"&Generate a Site Password... (Ctrl+S)", "Generate a Site Password... (Ctrl+S)"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"Trailing &", "Trailing &"},
        {"Plain", "Plain"},
    };
    for (const auto& c : cases) {
        link->setCaption(c.caption);
        EXPECT_EQ(link->Caption(), c.caption);
        EXPECT_EQ(link->text(), c.shown);
    }
}

// A link shown, or given a new caption, draws its line without a text document of its own
// (QLabel makes one for every label that can take the focus: 62 in the main window). The link
// that has had the focus may keep the one QLabel made then, until its next caption.
TEST_F(LinkLblTest, ALinkDrawsItsTextWithoutATextDocument) {
    auto* edit = new QLineEdit(&window);
    edit->move(10, 60);
    edit->show();
    // Keeps the focus away from the link, since a link that has had it may still own a text
    // document.
    edit->setFocus();
    const QImage before = link->grab().toImage();
    link->setCaption("Edit this site (Ctrl+E)");
    EXPECT_TRUE(link->findChildren<QTextDocument*>().isEmpty());
    EXPECT_NE(link->grab().toImage(), before) << "the new caption is drawn";

    auto* another = new TMyLinkLabel("GoToLnk", "Go to this site (Ctrl+G)", &window);
    another->move(150, 10);
    another->show();
    EXPECT_TRUE(another->findChildren<QTextDocument*>().isEmpty()) << "once polished";
    EXPECT_EQ(another->focusPolicy(), Qt::TabFocus);
}

// Space held is the left button held (the site editor's "Show Password" shows while it is
// down); Enter is a whole click. Either only while the link has the focus and is enabled.
TEST_F(LinkLblTest, KeysPressTheLinkAsTheLeftButtonDoes) {
    auto* before = new QLineEdit(&window);
    before->move(10, 60);
    before->show();
    // Puts the link straight after the edit, so that one Tab moves the focus onto it.
    QWidget::setTabOrder(before, link);
    before->setFocus();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(before, Qt::Key_Space);
    EXPECT_TRUE(events.isEmpty());
    const QImage withoutFocus = link->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(link->hasFocus());
    EXPECT_NE(link->grab().toImage(), withoutFocus) << "the focus frame shows";

    // A key has no pointer position, so the link is expected to report its own centre for both
    // down and up.
    const QPoint middle = link->rect().center();
    const QString where = QString("%1,%2").arg(middle.x()).arg(middle.y());
    QTest::keyPress(link, Qt::Key_Space);
    EXPECT_EQ(events, QStringList{"down " + where});
    EXPECT_EQ(link->displayedFont(), link->MouseDownFont());
    QTest::keyRelease(link, Qt::Key_Space);
    EXPECT_EQ(events, (QStringList{"down " + where, "up " + where, "click"}));
    EXPECT_EQ(link->displayedFont(), link->DefaultFont());
    events.clear();
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(events, (QStringList{"down " + where, "up " + where, "click"}));

    // A press that loses the focus before the release clicks nothing.
    events.clear();
    // Moving the focus away ends the press silently: the later release adds neither an up nor a
    // click to the one down.
    QTest::keyPress(link, Qt::Key_Space);
    before->setFocus();
    QTest::keyRelease(link, Qt::Key_Space);
    EXPECT_EQ(events, QStringList{"down " + where});

    // Tab skips a disabled link; a click never takes the focus from the edit.
    link->setEnabled(false);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_FALSE(link->hasFocus());
    link->setEnabled(true);
    before->setFocus();
    // The link accepts focus by Tab only, so a click on it leaves the edit focused.
    QTest::mouseClick(link, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(before->hasFocus());
}

TEST_F(LinkLblTest, AssistiveTechnologySeesALinkItCanPress) {
    link->setToolTip("Adds a site");
    // The interface belongs to Qt's accessibility cache, so the test must not delete it.
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(link);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->role(), QAccessible::Link);
    EXPECT_EQ(seen->text(QAccessible::Name), "Add a new site (Ctrl+A)");
    EXPECT_EQ(seen->text(QAccessible::Description), "Adds a site");
    EXPECT_TRUE(seen->state().focusable);
    ASSERT_TRUE(seen->actionInterface());
    ASSERT_TRUE(
        seen->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press action goes through the same path as a mouse click and ends in OnClick. On a
    // disabled link it does nothing, even when called directly.
    seen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(events.last(), "click");
    link->setEnabled(false);
    events.clear();
    seen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(seen->state().disabled);
}

// Side by side in a layout, as the main window places its links: the bold hover and
// pressed fonts fit the room the label had, and its neighbour stays where it was.
TEST(LinkLblLayout, BoldFontsNeitherMoveTheNextLabelNorCutTheirOwn) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* first = new TMyLinkLabel("NewSiteLnk", "Add a new site... (Ctrl+A)", &row);
    auto* second = new TMyLinkLabel("ViewSiteLnk", "View Site Information... (Ctrl+I)", &row);
    for (TMyLinkLabel* link : {first, second}) {
        link->setCommonFonts();
        layout->addWidget(link);
    }
    // The stretch takes the spare width, so both links get just the size they ask for. Otherwise
    // extra room could hide a size hint that is too small for the bold fonts.
    layout->addStretch();
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    const QRect firstAt = first->geometry();
    const QRect secondAt = second->geometry();
    for (const ui::TFont* shown : {&first->MouseEnterFont(), &first->MouseDownFont()}) {
        // Measured while the normal font is shown: the label must already reserve the width of its
        // bold text.
        EXPECT_GE(firstAt.width(), QFontMetrics(shown->font).horizontalAdvance(first->text()));
    }
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(first, &enter);
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(2, 2));
    // A changed size hint only moves widgets when the posted layout request is handled, so events
    // are processed before the geometry is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(first->displayedFont(), first->MouseDownFont());
    EXPECT_EQ(first->geometry(), firstAt);
    EXPECT_EQ(second->geometry(), secondAt);
}

// The size hint is kept between calls; a new caption or a larger font must still widen it.
TEST(LinkLblLayout, TheSizeHintFollowsTheCaptionAndTheFonts) {
    TMyLinkLabel link("NewSiteLnk", "Add", nullptr);
    link.setCommonFonts();
    // Asking for the hint first gives the link something to keep, so the calls after each change
    // would show a stale value.
    const int shortCaption = link.sizeHint().width();
    link.setCaption("Add a new site... (Ctrl+A)");
    const int longCaption = link.sizeHint().width();
    EXPECT_GT(longCaption, shortCaption);
    ui::TFont large = link.MouseEnterFont();
    // setCommonFonts gives 8 points, so this hover font has 24. The link still displays its
    // default font, which means the hint has to allow for the widest of its fonts and not just the
    // one shown.
    large.font.setPointSize(large.font.pointSize() * 3);
    link.setMouseEnterFont(large);
    EXPECT_GE(link.sizeHint().width(), QFontMetrics(large.font).horizontalAdvance(link.text()));
    EXPECT_GT(link.sizeHint().width(), longCaption);
}

} // namespace
} // namespace korvane
