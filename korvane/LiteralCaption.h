#pragma once

#include <QString>

namespace korvane {

// The caption that shows text exactly as it is on a tab, menu item or button: each "&" is
// doubled, so that none of the user's own text (a category "Café & Bücher") is taken as
// the mark of an access letter.
inline QString LiteralCaption(const QString& text) {
    QString caption = text;
    return caption.replace('&', "&&");
}

} // namespace korvane
