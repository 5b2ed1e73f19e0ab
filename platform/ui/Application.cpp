#include "platform/ui/Application.h"

#include "platform/os/Exception.h"
#include "platform/ui/UiServices.h"

#include <QProxyStyle>

namespace korvane::ui {

namespace {

// The platform's style, with "*" for the characters of a password box.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setStyle(new StarPasswordStyle);
}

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
