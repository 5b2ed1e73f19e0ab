#include "korvane/Program.h"

#include "korvane/Main.h"
#include "korvane/OneCopy.h"
#include "korvane/data/DataModules.h"
#include "platform/ui/TerminationSignals.h"

#include <QApplication>

namespace korvane {

int runKorvane(const QString& programFolder) {
    // Only a copy that answers is running: any program's window may carry our name.
    if (OneCopy::sendToRunningCopy(programFolder, WM_KORVANE_ACTIVATE, 1, 1))
        return 0;
    QApplication::setApplicationName("Korvane");
    TDataModules modules;
    TMainFrm mainFrm(programFolder, modules);
    // The start was handed to the converter.
    if (!mainFrm.appReady())
        return 0;
    // The window hidden to the tray, a message box closing must not end the program: it
    // ends when the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&mainFrm, &TMainFrm::Closed, qApp, [] { QCoreApplication::exit(0); });
    // Ended by the session or a kill, Korvane ends as File > Exit does. Before the socket is
    // made: a copy that others can find also answers signals, never leaving it behind.
    ui::TerminationSignals termination([&mainFrm] { mainFrm.ExitExecute(); });
    OneCopyServer oneCopy(programFolder, [&mainFrm](int message, int wParam, int lParam) {
        mainFrm.ActivateFromOtherCopy(message, wParam, lParam);
    });
    mainFrm.show();
    return QApplication::exec();
}

} // namespace korvane
