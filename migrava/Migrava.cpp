// Migrava: converts a legacy database file into a current one.
#include "engine/api/IndexOrderMemo.h"
#include "migrava/Data.h"
#include "migrava/EngineDatabase.h"
#include "migrava/Main.h"
#include "platform/os/DumpGuard.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandLine.h"

#include <QIcon>
#include <memory>

namespace {

const korvane::ui::CommandLine commandLine{
    "Migrava", "Converts Korvane's data file of the earlier generation, Data.edb, into Data.abs.",
    "[-r [-n]]",
    "  -r             Convert the Data.edb of Korvane's data folder, then start Korvane.\n"
    "  -n             After -r: do not start Korvane.\n"
    "\n"
    "Without arguments a window converts any old data file you pick. Migrava(1) tells\n"
    "more."};

} // namespace

int main(int argc, char** argv) {
    // Any other command line is read as Korvane hands it over: -r, optionally -n.
    if (auto answered = korvane::ui::answerHelpOrVersion(argc, argv, commandLine, true))
        return *answered;
    korvane::keepMemoryOutOfDumps();
    korvane::ui::TApplication application(argc, argv);
    korvane::ui::TApplication::setApplicationName("Migrava");
    QGuiApplication::setWindowIcon(QIcon::fromTheme("org.korvane.Korvane"));
    korvane::engine::useUserIndexOrderMemo();
    QStringList arguments = korvane::ui::TApplication::arguments();
    arguments.removeFirst();
    std::unique_ptr<korvane::migrava::TMainFrm> mainFrm;
    try {
        mainFrm = std::make_unique<korvane::migrava::TMainFrm>(
            arguments, std::make_unique<korvane::migrava::TDataMod>(
                           std::make_unique<korvane::migrava::TEngineDatabase>()));
    } catch (const std::exception& error) {
        // Nothing to convert without a data folder; say why instead of vanishing.
        korvane::ui::showException(error);
        return 1;
    }
    if (mainFrm->TerminationRequested()) {
        return 0;
    }
    mainFrm->show();
    return korvane::ui::TApplication::exec();
}
