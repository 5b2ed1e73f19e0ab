#include "platform/ui/LinkControl.h"

#include "platform/ui/Accessible.h"

#include <QKeyEvent>
#include <QPainter>

namespace korvane::ui {

TLinkControl::TLinkControl(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::TabFocus);
    installAccessibility();
}

bool TLinkControl::press() {
    if (!isEnabled() || !isVisibleTo(window()))
        return false;
    pressedByKey(true);
    pressedByKey(false);
    return true;
}

namespace {

// Runs fn while the label cannot take the focus, the one thing that makes QLabel want a text
// document for plain text.
template <typename Fn> void withoutFocus(QLabel& label, Fn&& fn) {
    const Qt::FocusPolicy policy = label.focusPolicy();
    label.setFocusPolicy(Qt::NoFocus);
    fn();
    label.setFocusPolicy(policy);
}

} // namespace

void TLinkControl::setLinkText(const QString& text) {
    withoutFocus(*this, [&] { setText(text); });
}

bool TLinkControl::event(QEvent* event) {
    if (event->type() != QEvent::Polish)
        return QLabel::event(event);
    bool handled = false;
    withoutFocus(*this, [&] { handled = QLabel::event(event); });
    return handled;
}

void TLinkControl::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat() && !spaceHeld_) {
            spaceHeld_ = true;
            pressedByKey(true);
        }
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        press();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TLinkControl::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && spaceHeld_) {
        spaceHeld_ = false;
        event->accept();
        pressedByKey(false);
        return;
    }
    QLabel::keyReleaseEvent(event);
}

// The focus leaving with Space still held is a release away from the link: no click.
void TLinkControl::focusOutEvent(QFocusEvent* event) {
    spaceHeld_ = false;
    QLabel::focusOutEvent(event);
}

void TLinkControl::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // In the text's own colour, so the frame is as readable as the link in every palette.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace korvane::ui
