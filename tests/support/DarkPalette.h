/*
 * Builds a palette by giving each listed role one fixed colour in every colour group, then greying
 * three text roles for disabled widgets. Roles not listed keep what a default-constructed QPalette
 * gives them.
 */
#pragma once

#include <QColor>
#include <QPalette>

namespace korvane::test {

// A dark desktop theme, as the darker colour schemes of the desktops set it.
inline QPalette darkPalette() {
    QPalette dark;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, {53, 53, 53}},
        {QPalette::WindowText, Qt::white},
        {QPalette::Base, {35, 35, 35}},
        {QPalette::AlternateBase, {53, 53, 53}},
        {QPalette::Text, Qt::white},
        {QPalette::Button, {53, 53, 53}},
        {QPalette::ButtonText, Qt::white},
        {QPalette::Highlight, {42, 130, 218}},
        {QPalette::HighlightedText, Qt::black},
        {QPalette::ToolTipBase, {53, 53, 53}},
        {QPalette::ToolTipText, Qt::white},
        {QPalette::Light, {80, 80, 80}},
        {QPalette::Midlight, {66, 66, 66}},
        {QPalette::Mid, {40, 40, 40}},
        {QPalette::Dark, {30, 30, 30}},
        {QPalette::Shadow, {20, 20, 20}},
        {QPalette::PlaceholderText, {150, 150, 150}}};
    for (const auto& [role, colour] : roles)
        dark.setColor(role, colour);
    // Must follow the loop above, whose setColor without a group writes the disabled group too:
    // done first, this grey would be overwritten with white.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, {127, 127, 127});
    return dark;
}

} // namespace korvane::test
