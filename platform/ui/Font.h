#pragma once

#include <QColor>
#include <QFont>

namespace korvane::ui {

enum FontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font with its colour: Qt keeps the colour in the palette, the windows' descriptions
// give it with the font.
struct TFont {
    QFont font;
    QColor color;
    bool operator==(const TFont&) const = default;
};

// base with the given colour and styles (a combination of FontStyle), others cleared.
TFont styledFont(const QFont& base, const QColor& color, int styles);

// The windows' common font: Tahoma 8 pt.
QFont tahoma8();

} // namespace korvane::ui
