#include "platform/ui/SystemTray.h"

#include <QSystemTrayIcon>

namespace korvane::ui {
namespace {

// -1: ask the desktop; 0 or 1: the answer a ScopedSystemTray put in its place.
int& replaced() {
    static int answer = -1;
    return answer;
}

} // namespace

bool systemTrayAvailable() {
    return replaced() < 0 ? QSystemTrayIcon::isSystemTrayAvailable() : replaced() == 1;
}

ScopedSystemTray::ScopedSystemTray(bool available) : previous_(replaced()) {
    replaced() = available ? 1 : 0;
}

ScopedSystemTray::~ScopedSystemTray() {
    replaced() = previous_;
}

} // namespace korvane::ui
