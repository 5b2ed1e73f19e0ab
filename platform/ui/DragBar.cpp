/*
 * Styles a label as a title strip of fixed height and hands a mouse press on it to the window
 * system, which carries out the move.
 */
#include "platform/ui/DragBar.h"

#include "platform/ui/Colors.h"
#include "platform/ui/Font.h"

#include <QMouseEvent>
#include <QWindow>

namespace korvane::ui {

DragBar::DragBar(QWidget* parent) : QLabel(parent) {
    setFixedHeight(defaultHeight);
    setAutoFillBackground(true);
    setContentsMargins(4, 0, 4, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = tahoma8();
    bold.setBold(true);
    setFont(bold);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, clHighlightText());
    setPalette(colours);
    setColor(dragBarColor());
}

void DragBar::setColor(const QColor& color) {
    // Only the Window role changes, so the text colour set in the constructor survives.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
}

QColor DragBar::color() const {
    return palette().color(QPalette::Window);
}

void DragBar::mousePressEvent(QMouseEvent* event) {
    startWindowMove(this);
    // Accepted even if no move started, so the press does not reach the parent widget.
    event->accept();
}

bool startWindowMove(QWidget* widget) {
    // The handle is null until the window has been created natively; the result is then false.
    QWindow* handle = widget->window()->windowHandle();
    return handle && handle->startSystemMove();
}

} // namespace korvane::ui
