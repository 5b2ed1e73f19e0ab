#include "engine/api/IndexOrderMemo.h"
#include "korvane/Program.h"
#include "platform/os/Files.h"
#include "platform/ui/Application.h"

#include <QIcon>

int main(int argc, char** argv) {
    korvane::ui::TApplication application(argc, argv);
    // The desktop matches the windows to the menu entry and its icon by these names.
    QGuiApplication::setDesktopFileName("org.korvane.Korvane");
    QGuiApplication::setWindowIcon(QIcon::fromTheme("org.korvane.Korvane"));
    korvane::engine::useUserIndexOrderMemo();
    try {
        return korvane::runKorvane(QString::fromStdString(korvane::programFolder()));
    } catch (const std::exception& error) {
        // Nothing to run without a data folder; say why instead of vanishing.
        korvane::ui::showException(error);
        return 1;
    }
}
