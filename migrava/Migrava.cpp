// Migrava: converts a legacy database file into a current one.
#include "migrava/Data.h"
#include "migrava/EngineDatabase.h"
#include "migrava/Main.h"
#include "platform/ui/Application.h"

#include <memory>

int main(int argc, char** argv) {
    korvane::ui::TApplication application(argc, argv);
    korvane::ui::TApplication::setApplicationName("Migrava");
    QStringList arguments = korvane::ui::TApplication::arguments();
    arguments.removeFirst();
    korvane::migrava::TMainFrm mainFrm(arguments,
                                       std::make_unique<korvane::migrava::TDataMod>(
                                           std::make_unique<korvane::migrava::TEngineDatabase>()));
    if (mainFrm.TerminationRequested()) {
        return 0;
    }
    mainFrm.show();
    return korvane::ui::TApplication::exec();
}
