#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

namespace korvane {

// What Korvane copies of a site (user name, password, URL) stays on the clipboard, where
// every program can read it, only for kClearAfter: then, and at logout and exit, it is
// cleared if the clipboard still holds it. Something the user copied since is left alone.
// Only a digest of the copy is kept to tell it again, never the text.
class TClipboardClearer : public QObject {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kClearAfter{30};

    explicit TClipboardClearer(QObject* parent = nullptr);

    // Puts text on the clipboard (a password marked for clipboard managers) and starts the
    // count down.
    void put(const QString& text, bool secret);
    // Clears the clipboard now if it still holds the copy; ends the count down.
    void clearNow();
    // Whole seconds left until the clipboard is cleared; 0 when nothing is pending.
    int secondsLeft() const;
    // Called once a second while counting down (also by tests, after moving the clock):
    // clears the copy when its time is up.
    void tick();

    // Told the seconds left at every tick, and 0 once the count down has ended.
    std::function<void(int secondsLeft)> OnCountDown;
    // For tests.
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    bool pending() const { return !digest_.isEmpty(); }
    void finish();

    Clock clock_ = std::chrono::steady_clock::now;
    QTimer timer_;
    QByteArray digest_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace korvane
