#pragma once

#include <QRect>
#include <QString>

namespace korvane::ui {

// The control, named, at a fixed place in its parent: for the windows laid out by their
// controls' coordinates rather than by a layout.
template <class Widget> Widget* placed(Widget* widget, const QString& name, QRect at) {
    widget->setObjectName(name);
    widget->setGeometry(at);
    return widget;
}

} // namespace korvane::ui
