#pragma once

#include <QColor>

namespace korvane::ui {

// The colours the windows are described in. Under a light palette they are the system colours
// of the descriptions, with their values on a default Windows desktop, so that the programs
// look the same on every light desktop. Under a dark palette (the desktop's window colour is
// dark) each stands for the same role in a dark colour, or for text a light one, so that text
// drawn in the palette's own text colour, and the links, stay readable (4.5:1 at least). Read
// when a window is made: a window keeps its colours if the desktop switches later.
bool darkPalette();

// Panels and strips (the body of every window).
QColor clGradientInactiveCaption();
// The site information window's background.
QColor clInactiveCaption();
// The site information window's rows under the pointer.
QColor clInactiveBorder();
// The thin frame around the bodies.
QColor clHotLight();
// Text and disabled text in the lists and grids.
QColor clWindowText();
QColor clGrayText();
// The category list's text while a category is renamed (the list is locked).
QColor clActiveCaption();
// The navigator's drag bar and strips while the application is inactive.
QColor clGray();
QColor clSilver();
inline QColor clHighlightText() {
    return {255, 255, 255};
}

// Link labels: normal and hover in blue, pressed in red; the red mark of required fields.
QColor linkColor();
QColor linkPressedColor();
QColor requiredMarkColor();

// Text on a panel or strip: the palette's window text.
QColor panelTextColor();

// The drag bar of every borderless window (its title is white and bold in every palette).
inline QColor dragBarColor() {
    return {204, 0, 51};
}
// A link on the drag bar while pressed: yellow, since the pressed red would vanish on the bar.
// The bar is the same in every palette, and so is this.
inline QColor dragBarLinkPressedColor() {
    return {255, 255, 0};
}

// The WCAG contrast ratio of two colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

} // namespace korvane::ui
