/*
 * Draws a clickable text link and turns mouse and key input into its events. Enter, leave and drag
 * moves go through pointerEntered and pointerLeft, while presses and releases from the mouse or
 * the keyboard meet in pressedAt and releasedAt. These four pick one of three fonts through
 * showFont before they run a handler. pointerInside_ remembers which crossing was reported last,
 * so that Qt's own enter and leave events and the drag tracking don't report the same one twice.
 * linkStrip lays finished links out in a row.
 */
#include "korvane/dialogs/LinkLbl.h"

#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"

#include <QFontMetrics>
#include <QMouseEvent>

namespace korvane {
namespace {

// "&&" is a literal ampersand, a single "&" marks the next letter.
QString withoutAccessMarks(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skipping the mark before the append lets the second of two marks through: "Save &&
        // E&xit" becomes "Save & Exit". A mark at the very end has no letter to mark and is kept.
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// Handlers get this state for mouse and key presses alike, whatever modifier keys are down.
const ui::TShiftState leftButtonOnly{Qt::LeftButton, Qt::NoModifier};

} // namespace

TMyLinkLabel::TMyLinkLabel(QWidget* parent) : ui::TLinkControl(parent) {
    // Plain text keeps a caption that contains something like "<b>" from being taken as rich text.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    const QFont base = font();
    mouseEnterFont_ = ui::styledFont(base, ui::linkColor(), ui::fsBold);
    mouseDownFont_ = ui::styledFont(base, ui::linkPressedColor(), ui::fsBold | ui::fsUnderline);
    setDefaultFont(ui::styledFont(base, ui::linkColor(), ui::fsUnderline));
}

TMyLinkLabel::TMyLinkLabel(const QString& name, const QString& caption, QWidget* parent)
    : TMyLinkLabel(parent) {
    setObjectName(name);
    setCaption(caption);
}

void TMyLinkLabel::setDefaultFont(const ui::TFont& font) {
    defaultFont_ = font;
    // The cached sizes are checked only against the text and the font shown, so a change to one of
    // the three fonts has to drop them here.
    textSizes_.reset();
    showFont(defaultFont_);
}

void TMyLinkLabel::setCommonFonts() {
    const QFont tahoma = ui::tahoma8();
    mouseEnterFont_ = ui::styledFont(tahoma, ui::linkColor(), ui::fsBold);
    mouseDownFont_ = ui::styledFont(tahoma, ui::linkPressedColor(), ui::fsBold | ui::fsUnderline);
    // Comes last because it also drops the cached sizes, which covers the two fonts assigned
    // directly above.
    setDefaultFont(ui::styledFont(tahoma, ui::linkColor(), ui::fsUnderline));
}

ui::TFont TMyLinkLabel::displayedFont() const {
    // Reads the Active group, which showFont writes, so a disabled link still reports its normal
    // link colour here and not the grey it is drawn in.
    return {font(), palette().color(QPalette::Active, QPalette::WindowText)};
}

QSize TMyLinkLabel::sizeHint() const {
    if (!textSizes_ || textSizes_->text != text() || textSizes_->shown != font()) {
        const auto textSize = [this](const QFont& shown) {
            return QFontMetrics(shown).size(Qt::TextSingleLine, text());
        };
        TextSizes sizes{text(), font(), textSize(font()), {}};
        sizes.widest = sizes.inShown;
        // expandedTo takes the larger width and the larger height separately: 60x13 and 66x12 give
        // 66x13. If the base hint is 64x17 for a text of 60x13, the result is then 70x17.
        for (const ui::TFont* shown : {&defaultFont_, &mouseEnterFont_, &mouseDownFont_})
            sizes.widest = sizes.widest.expandedTo(textSize(shown->font));
        textSizes_ = std::move(sizes);
    }
    // The label's own margins and indent come on top of its text.
    return ui::TLinkControl::sizeHint() - textSizes_->inShown + textSizes_->widest;
}

QSize TMyLinkLabel::minimumSizeHint() const {
    // Equal to the hint, so a layout can't squeeze the link below the room its bold fonts need.
    return sizeHint();
}

void TMyLinkLabel::setCaption(const QString& caption) {
    caption_ = caption;
    setLinkText(withoutAccessMarks(caption));
}

// The disabled colour group is left to the style, so a disabled link looks greyed.
void TMyLinkLabel::showFont(const ui::TFont& font) {
    setFont(font.font);
    QPalette colours = palette();
    // Active and Inactive get the same colour, so the link doesn't change when its window loses
    // the activation.
    colours.setColor(QPalette::Active, QPalette::WindowText, font.color);
    colours.setColor(QPalette::Inactive, QPalette::WindowText, font.color);
    setPalette(colours);
}

void TMyLinkLabel::pointerEntered() {
    pointerInside_ = true;
    showFont(mouseEnterFont_);
    if (OnMouseEnter)
        ui::runHandler([this] { OnMouseEnter(this); });
}

void TMyLinkLabel::pointerLeft() {
    pointerInside_ = false;
    showFont(defaultFont_);
    if (OnMouseLeave)
        ui::runHandler([this] { OnMouseLeave(this); });
}

void TMyLinkLabel::enterEvent(QEnterEvent* event) {
    // A drag back onto the label may have reported the entry already; the flag keeps OnMouseEnter
    // from being raised again.
    if (isEnabled() && !pointerInside_)
        pointerEntered();
    ui::TLinkControl::enterEvent(event);
}

void TMyLinkLabel::leaveEvent(QEvent* event) {
    if (isEnabled() && pointerInside_)
        pointerLeft();
    ui::TLinkControl::leaveEvent(event);
}

void TMyLinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        ui::TLinkControl::mousePressEvent(event);
        return;
    }
    event->accept();
    // Set without raising OnMouseEnter. A label enabled under a resting pointer gets its press
    // with no entry before it, and moving off must still count as leaving.
    pointerInside_ = true;
    pressedAt(event->pos());
}

void TMyLinkLabel::pressedAt(QPoint pos) {
    showFont(mouseDownFont_);
    if (OnMouseDown)
        ui::runHandler([&] { OnMouseDown(this, Qt::LeftButton, leftButtonOnly, pos); });
}

// Qt keeps sending the pointer to the label that took the press; it reports the pointer
// crossing the label's edge the way it would without that hold.
void TMyLinkLabel::mouseMoveEvent(QMouseEvent* event) {
    // With no left button held Qt sends its ordinary enter and leave events, so crossings are
    // tracked here only during a drag.
    if (!(event->buttons() & Qt::LeftButton)) {
        ui::TLinkControl::mouseMoveEvent(event);
        return;
    }
    const bool inside = rect().contains(event->pos());
    // Coming back with the button still down shows the hover font, not the pressed one, yet a
    // release there still clicks.
    if (inside && !pointerInside_)
        pointerEntered();
    else if (!inside && pointerInside_)
        pointerLeft();
}

void TMyLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        ui::TLinkControl::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (!rect().contains(event->pos())) {
        // The release can be the first event seen outside the label, so the leaving is reported
        // here if no move has done it.
        if (pointerInside_)
            pointerLeft();
        return;
    }
    releasedAt(event->pos());
}

void TMyLinkLabel::releasedAt(QPoint pos) {
    // The normal font shows even though the pointer is still over the label; the hover font
    // returns with the next entry.
    showFont(defaultFont_);
    // Copies: a handler may rebind the label's events.
    const ui::TMouseEvent mouseUp = OnMouseUp;
    const ui::TNotifyEvent click = OnClick;
    // OnMouseUp runs before OnClick within one call, so an exception thrown by the first skips the
    // second.
    ui::runHandler([&] {
        if (mouseUp)
            mouseUp(this, Qt::LeftButton, leftButtonOnly, pos);
        if (click)
            click(this);
    });
}

// A key stands in for the left button at the middle of the label.
void TMyLinkLabel::pressedByKey(bool down) {
    if (down)
        pressedAt(rect().center());
    else
        releasedAt(rect().center());
}

void TMyLinkLabel::changeEvent(QEvent* event) {
    // leaveEvent ignores a disabled label, so the hover state has to be cleared here or it would
    // outlast the disabling. OnMouseLeave is not raised for it.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        pointerInside_ = false;
        showFont(defaultFont_);
    }
    ui::TLinkControl::changeEvent(event);
}

QHBoxLayout* linkStrip(std::initializer_list<TMyLinkLabel*> left, TMyLinkLabel* right) {
    // Created without a parent: the caller must add it to a layout or widget, which then owns it.
    auto* strip = new QHBoxLayout;
    for (TMyLinkLabel* link : left) {
        link->setCommonFonts();
        strip->addWidget(link);
    }
    strip->addStretch();
    if (right) {
        right->setCommonFonts();
        strip->addWidget(right);
    }
    return strip;
}

} // namespace korvane
