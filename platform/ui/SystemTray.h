#pragma once

namespace korvane::ui {

// Whether the desktop has a notification area to keep a tray icon in. A program that
// hides its window to the tray must not hide it where there is none: nothing could bring
// it back.
bool systemTrayAvailable();

// Replaces the desktop's answer for its lifetime, then restores the one before it (tests
// run on desktops with and without a notification area).
class ScopedSystemTray {
public:
    explicit ScopedSystemTray(bool available);
    ~ScopedSystemTray();
    ScopedSystemTray(const ScopedSystemTray&) = delete;
    ScopedSystemTray& operator=(const ScopedSystemTray&) = delete;

private:
    int previous_;
};

} // namespace korvane::ui
