#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

namespace korvane::ui {

// Event handlers are plain function objects, named after the event where they are held
// (OnClick, OnExecute). Sender is the object that raised the event.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// The mouse buttons and keyboard modifiers held when a mouse event was raised.
struct TShiftState {
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Modifiers;
    bool operator==(const TShiftState&) const = default;
};

// Pos is in the coordinates of the control that raised the event.
using TMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, QPoint Pos)>;

} // namespace korvane::ui
