#include "engine/api/IndexOrderMemo.h"
#include "korvane/Program.h"
#include "platform/os/DumpGuard.h"
#include "platform/os/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandLine.h"

#include <QIcon>

namespace {

const korvane::ui::CommandLine commandLine{
    "Korvane", "Keeps the passwords of your web sites and accounts in one encrypted file.",
    "[--help | --version]",
    "An installed Korvane keeps its vault, Data.abs, in ~/.local/share/Korvane and its\n"
    "settings, kv.ini, in ~/.config/Korvane; run from a folder you may write, it keeps both\n"
    "beside the program. Korvane(1) tells more."};

} // namespace

int main(int argc, char** argv) {
    if (auto answered = korvane::ui::answerHelpOrVersion(argc, argv, commandLine, false))
        return *answered;
    korvane::keepMemoryOutOfDumps();
    korvane::ui::TApplication application(argc, argv);
    if (auto refused = korvane::ui::refuseArguments(commandLine))
        return *refused;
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
