#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

namespace korvane::ui {

// The Motif window-manager hints (_MOTIF_WM_HINTS: flags, functions, decorations, input
// mode, status) that state which border icons flags ask for. Qt gives an X window manager
// the functions alone, and some then draw a minimise, maximise and close button on every
// window; these give the decorations as well.
std::array<uint32_t, 5> motifHints(Qt::WindowFlags flags);

// Gives window the hints of its flags whenever it is shown on an X display, so that only
// the border icons its flags ask for are drawn. Elsewhere nothing changes.
void drawOnlyFlaggedBorderIcons(QWidget& window);

} // namespace korvane::ui
