/*
 * Builds fonts from a base font and style bits.
 */
#include "platform/ui/Font.h"

namespace korvane::ui {

TFont styledFont(const QFont& base, const QColor& color, int styles) {
    QFont font = base;
    // Bits 5 (fsBold | fsUnderline) set bold and underline and clear italic and strikeout,
    // whatever base had.
    font.setBold(styles & fsBold);
    font.setItalic(styles & fsItalic);
    font.setUnderline(styles & fsUnderline);
    font.setStrikeOut(styles & fsStrikeOut);
    return {font, color};
}

QFont tahoma8() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

} // namespace korvane::ui
