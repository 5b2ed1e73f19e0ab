/*
 * Shows the values of one site in a frameless window and empties them again when the window hides.
 * The constructor builds one row per value through addRow; the setters then store a value and put
 * it in its box. Measuring happens apart from that: showEvent calls layOutRows, which sizes the
 * rows and the window from the text in the boxes at that moment. A value written while the window
 * is open is shown but does not change the row heights, so the values belong in place before the
 * window shows. Clicks and hovers on the rows come in through eventFilter.
 */
#include "korvane/dialogs/ViewSite.h"

#include "platform/os/Secret.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Font.h"
#include "platform/ui/SecretText.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace korvane {
namespace {

constexpr int windowWidth = 434;
constexpr int frameWidth = 2;
constexpr int rowWidth = 428;
constexpr int captionWidth = 67;

QFont boxFont() {
    QFont bold = ui::tahoma8();
    bold.setBold(true);
    return bold;
}

// An empty value shows as blanks, one line high; the box is left the one holder of the text.
void showValue(QTextEdit& box, std::string_view value) {
    QString shown =
        value.empty() ? QString(10, ' ') : QString::fromUtf8(value.data(), qsizetype(value.size()));
    box.setPlainText(shown);
    ui::releaseSecret(shown);
}

// Sets both roles because plain widgets and labels paint their background from Window, while text
// boxes paint theirs from Base. Without autoFillBackground a plain child widget would let its
// parent's colour through.
void setBackground(QWidget& widget, const QColor& colour) {
    QPalette colours = widget.palette();
    colours.setColor(QPalette::Window, colour);
    colours.setColor(QPalette::Base, colour);
    widget.setPalette(colours);
    widget.setAutoFillBackground(true);
}

// Lines the box shows at width, after wrapping.
int shownLines(QTextEdit& box, int width) {
    QTextDocument& document = *box.document();
    // The width must be set before the layout is asked for, since the line count of each block
    // depends on where the text wraps.
    document.setTextWidth(width);
    document.size(); // lays the text out
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    // At least one line, so that a row cannot shrink to no height.
    return std::max(lines, 1);
}

} // namespace

TViewSiteFrm::TViewSiteFrm(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), MovePnl(new ui::DragBar(this)),
      FramePnl(new QWidget(this)) {
    setObjectName("ViewSiteFrm");
    setModal(false);
    setFont(ui::tahoma8());
    setBackground(*this, ui::clInactiveCaption());
    MovePnl->setObjectName("MovePnl");
    // The bar's text is long: where the desktop's font is wider than the one the window
    // was drawn for, a smaller size keeps all of it on the bar.
    QFont barFont = ui::tahoma8();
    // The text is set before the loop because the loop measures it. The size drops by half a point
    // at a time until the text fits in 426 pixels (434 - 8), and stops at 5 points even if it is
    // still too wide.
    MovePnl->setText(
        "Use This Bar to Reposition - Click Anywhere Below or Press the Esc Key to Close");
    while (barFont.pointSizeF() > 5 &&
           QFontMetrics(barFont).horizontalAdvance(MovePnl->text()) > windowWidth - 8)
        barFont.setPointSizeF(barFont.pointSizeF() - 0.5);
    MovePnl->setFont(barFont);
    FramePnl->setObjectName("FramePnl");
    setBackground(*FramePnl, ui::clHotLight());

    QLabel measuring;
    measuring.setFont(boxFont());
    const int lineHeight = measuring.fontMetrics().height();
    // A line height of 13 gives 13 + 3 - 1 = 15. layOutRows multiplies this by the number of lines
    // in a box.
    FontHeight = lineHeight + lineHeight / 4 - 1;

    CategoryEd = addRow("CategoryPnl", "Category:  ", "CategoryEd", CategoryPnl);
    SiteEd = addRow("SitePnl", "Site:  ", "SiteEd", SitePnl);
    UserNameEd = addRow("UserNamePnl", "User Name:  ", "UserNameEd", UserNamePnl);
    NoteEd = addRow("NotePnl", "Note:  ", "NoteEd", NotePnl);
    URLEd = addRow("URLPnl", "URL:  ", "URLEd", URLPnl);
    PasswordEd = addRow("PasswordPnl", "Password:  ", "PasswordEd", PasswordPnl);
    ui::markSecret(*PasswordEd);
    // Starts the rows with blanks, so that the layout below has text to measure. The password is
    // set apart from these because its field is a SecretString.
    for (const auto& [field, box] :
         {std::pair{&FCategory, CategoryEd}, std::pair{&FSite, SiteEd},
          std::pair{&FUserName, UserNameEd}, std::pair{&FNote, NoteEd}, std::pair{&FURL, URLEd}})
        setValue(*field, *box, {});
    SetPassword({});
    layOutRows();
}

// Builds one row and returns its box; the panel comes back through the reference. The order of the
// calls is the order of the rows on the window, since layOutRows walks rows_ from the front.
QTextEdit* TViewSiteFrm::addRow(const char* panelName, const char* caption, const char* boxName,
                                QWidget*& panel) {
    panel = new QWidget(FramePnl);
    panel->setObjectName(panelName);
    panel->setCursor(Qt::PointingHandCursor);
    setBackground(*panel, ui::clInactiveCaption());
    auto* label = new QLabel(caption, panel);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* box = new QTextEdit(panel);
    box->setObjectName(boxName);
    // Read as the caption with its value ("Site", "Bank").
    ui::nameBy(*label, *box, QString(caption).remove(':').trimmed());
    box->setReadOnly(true);
    // The text can be neither selected nor copied from the box. As the box also takes no focus,
    // key presses stay with the dialog and reach keyPressEvent.
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->document()->setDocumentMargin(0);
    box->setFont(boxFont());
    // The row takes the pointer: a click or hover anywhere on it counts for the row.
    for (QWidget* part : {static_cast<QWidget*>(label), static_cast<QWidget*>(box)}) {
        // With the label and the box passed over by the mouse, the panel gets one Enter and one
        // Leave for the whole row instead of a pair for each part.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        setBackground(*part, ui::clGradientInactiveCaption());
    }
    panel->installEventFilter(this);
    rows_.push_back({panel, label, box});
    return box;
}

void TViewSiteFrm::setValue(std::string& field, QTextEdit& box, const std::string& value) {
    // Not a password, but nothing of the site the window showed is left behind either.
    wipeSecret(field);
    field = value;
    showValue(box, field);
}

// Takes the value over by moving it and shows it from the field, so no plain std::string of the
// password is made here.
void TViewSiteFrm::SetPassword(SecretString value) {
    FPassword = std::move(value);
    showValue(*PasswordEd, FPassword.view());
}

bool TViewSiteFrm::StayOnTop() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Qt hides a visible window when its flags change, and here hiding runs hideEvent, which empties
// the values. The test avoids that when nothing changes; a real change belongs before the values
// are set and the window is shown.
void TViewSiteFrm::SetStayOnTop(bool stayOnTop) {
    if (stayOnTop != StayOnTop())
        setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
}

void TViewSiteFrm::layOutRows() {
    // The captions' column is as wide as the widest caption needs in the desktop's font.
    int captions = captionWidth;
    for (const Row& row : rows_)
        captions = std::max(captions, row.caption->sizeHint().width());
    // The boxes get what the captions leave: with the captions at 67 pixels, 428 - 67 = 361. The
    // width must be settled for all rows first, as it decides how each value wraps.
    const int boxWidth = rowWidth - captions;
    int y = 0;
    for (const Row& row : rows_) {
        // A value that wraps to two lines at a FontHeight of 15 makes a row 30 pixels high, and
        // the next row starts 30 pixels lower.
        const int height = shownLines(*row.box, boxWidth) * FontHeight;
        row.panel->setGeometry(frameWidth, frameWidth + y, rowWidth, height);
        row.caption->setGeometry(0, 0, captions, height);
        row.box->setGeometry(captions, 0, boxWidth, height);
        y += height;
    }
    DisplaysHeight = y;
    const int windowHeight = DisplaysHeight + 22;
    MovePnl->setGeometry(0, 0, windowWidth, ui::DragBar::defaultHeight);
    FramePnl->setGeometry(0, ui::DragBar::defaultHeight, windowWidth,
                          windowHeight - ui::DragBar::defaultHeight);
    setFixedSize(windowWidth, windowHeight);
}

// The callback runs before the layout, so values it writes are still measured. It may be unset,
// and calling an empty std::function would throw.
void TViewSiteFrm::showEvent(QShowEvent* event) {
    if (VisibleChanged)
        VisibleChanged(true);
    layOutRows();
    MovePnl->show();
    QDialog::showEvent(event);
}

// The callback comes last, so whoever is told false finds the values already emptied. The rows are
// not laid out again; DisplaysHeight keeps its last figure.
void TViewSiteFrm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Nothing of the site stays behind the closed window.
    for (const auto& [field, box] : {std::pair{&FSite, SiteEd},
                                     {&FUserName, UserNameEd},
                                     {&FNote, NoteEd},
                                     {&FURL, URLEd},
                                     {&FCategory, CategoryEd}})
        setValue(*field, *box, {});
    SetPassword({});
    if (VisibleChanged)
        VisibleChanged(false);
}

void TViewSiteFrm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        close();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Gets the presses that no child has taken, such as those on the frame around the rows. Presses on
// a row end in eventFilter.
void TViewSiteFrm::mousePressEvent(QMouseEvent* event) {
    event->accept();
    close();
}

// Colours all rows together, whichever one the pointer is on. The viewport is coloured as well
// because it is the part of a QTextEdit that the text is painted on.
void TViewSiteFrm::colourRows(const QColor& colour) {
    for (const Row& row : rows_) {
        setBackground(*row.caption, colour);
        setBackground(*row.box, colour);
        setBackground(*row.box->viewport(), colour);
    }
}

// Watches the row panels. Going from one row to the next gives a Leave and then an Enter, so the
// rows end in the hover colour.
bool TViewSiteFrm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        colourRows(ui::clInactiveBorder());
        break;
    case QEvent::Leave:
        colourRows(ui::clGradientInactiveCaption());
        break;
    case QEvent::MouseButtonPress:
        close();
        // Consumes the press; passed on, it could travel up to mousePressEvent and close the
        // window a second time.
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane
