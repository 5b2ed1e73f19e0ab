#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::ui {

// The titles of the top-level windows of an X display, topmost first, as UTF-8 (an untitled
// window gives an empty title). Windows a window manager frames are listed by their client
// windows. Empty when the display cannot be reached.
std::optional<std::vector<std::string>> topLevelWindowTitles(const std::string& display);

} // namespace korvane::ui
