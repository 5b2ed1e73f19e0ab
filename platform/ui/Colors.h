#pragma once

#include <QColor>

namespace korvane::ui {

// The system colours the windows are described in, with their values on a default
// Windows desktop, so that the programs look the same on every desktop.
inline QColor clHotLight() {
    return {0, 102, 204};
}
inline QColor clGradientInactiveCaption() {
    return {215, 228, 242};
}
inline QColor clInactiveCaption() {
    return {191, 205, 219};
}
inline QColor clInactiveBorder() {
    return {244, 247, 252};
}
inline QColor clHighlightText() {
    return {255, 255, 255};
}
inline QColor clGray() {
    return {128, 128, 128};
}
inline QColor clSilver() {
    return {192, 192, 192};
}
inline QColor clWindowText() {
    return {0, 0, 0};
}
inline QColor clGrayText() {
    return {109, 109, 109};
}
inline QColor clActiveCaption() {
    return {153, 180, 209};
}

// The drag bar of every borderless window.
inline QColor dragBarColor() {
    return {204, 0, 51};
}

} // namespace korvane::ui
