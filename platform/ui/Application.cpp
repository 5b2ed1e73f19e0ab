/*
 * Turns a std::exception that escapes a handler into an error box. runHandler catches around one
 * handler, notify around the delivery of a whole event; anything not derived from std::exception
 * passes through both.
 */
#include "platform/ui/Application.h"

#include "platform/os/Exception.h"
#include "platform/ui/UiServices.h"

namespace korvane::ui {

void showException(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const std::string message = own ? own->Message() : std::string(error.what());
    services().showError(QString::fromStdString(message));
}

void runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        showException(error);
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(error);
        // The event counts as not handled.
        return false;
    }
}

} // namespace korvane::ui
