#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <type_traits>

namespace korvane::ui {

// The application of a Korvane program. An exception that a handler lets escape into the
// event loop ends in the default error box (an error message box showing the exception's
// message); the event loop goes on. The application's name is its title, the caption of
// every message box.
class TApplication : public QApplication {
    Q_OBJECT
public:
    // Password boxes show every character as "*".
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The default error box for an exception.
void showException(const std::exception& error);

// Runs a handler that the platform calls on an event. What it throws ends in the default
// error box here, so that no exception has to travel through Qt's frames.
void runHandler(const std::function<void()>& handler);

// Calls handler with args, or without them when it takes none.
template <class Handler, class... Args>
void callWithArgumentsItTakes(const Handler& handler, const Args&... args) {
    if constexpr (std::is_invocable_v<const Handler&, const Args&...>)
        handler(args...);
    else
        handler();
}

// handler wrapped for a Qt connection so that what it throws ends in the default error box
// before it reaches Qt: connect(button, &QPushButton::clicked, guarded([this] { ... })).
// Qt is built without exception support, so an exception that crosses its frames skips
// their clean-up; the application's catch-all is only the last resort.
// A handler without parameters may take a signal that has some.
template <class Handler> auto guarded(Handler handler) {
    return [handler = std::move(handler)](const auto&... args) {
        runHandler([&] { callWithArgumentsItTakes(handler, args...); });
    };
}

} // namespace korvane::ui
