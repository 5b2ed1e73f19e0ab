// kv.ini: read when the window is made, written only by the Exit command.
#include "korvane/Main.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/Nav.h"
#include "platform/os/Exception.h"
#include "platform/os/FileSystem.h"
#include "platform/os/ProfileFile.h"
#include "platform/ui/UiServices.h"

#include <QGuiApplication>
#include <QScreen>

namespace korvane {

namespace {
const std::string section = "Main";

// Without a primary screen a 1024 by 768 area is assumed, so the centring sums in readSettings
// still have numbers to work with.
QRect screenArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
} // namespace

// The order matters: the saved size is read and made usable first, because the default position is
// worked out from it. Missing keys fall back to the default given in each call.
void TMainFrm::readSettings() {
    const ProfileFile ini(IniFileName.toStdString());
    NavStayOnTop = ini.readBool(section, "StayOnTop", true);
    NavTop = ini.readInteger(section, "NavTop", 0);
    NavLeft = ini.readInteger(section, "NavLeft", 0);
    SavedClientHeight = ini.readInteger(section, "SavedClientHeight", 380);
    SavedClientWidth = ini.readInteger(section, "SavedClientWidth", 511);
    keepSavedSizeUsable();
    const QRect screen = screenArea();
    // Centred when nothing is stored: a screen 768 high and a height of 380 give (768 - 380) / 2 =
    // 194.
    const int top = ini.readInteger(section, "Top", (screen.height() - SavedClientHeight) / 2);
    move(x(), top);
    const int left = ini.readInteger(section, "Left", (screen.width() - SavedClientWidth) / 2);
    move(left, y());
    // Run after both moves, so a stored position from a larger or since removed screen is
    // corrected as a whole.
    keepOnScreen();
    BackupDir = QString::fromStdString(ini.readString(section, "BackupDir", ""));
    NavFind = ini.readBool(section, "NavFind", true);
    Loc1->setChecked(ini.readBool(section, "LocationVisible", true));
}

// Places the window once more at its first activation. Later activations return at once, otherwise
// the window would jump back to the stored place each time the user came back to it.
void TMainFrm::FormActivate() {
    if (!FirstTime)
        return;
    FirstTime = false;
    const ProfileFile ini(IniFileName.toStdString());
    // The current position is the default here, so a file without Top or Left leaves the window
    // where readSettings put it.
    const int top = ini.readInteger(section, "Top", y());
    const int left = ini.readInteger(section, "Left", x());
    move(left, top);
    keepOnScreen();
}

// The size comes from the Saved members, not from the live window: after a logout the window is
// only 511 by 55, and storing that would lose the size used while logged in.
void TMainFrm::writeSettings() {
    const auto number = [](int value) { return std::to_string(value); };
    const auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    // One replacement of the file: a crash during Exit keeps the old settings whole.
    ProfileFile(IniFileName.toStdString())
        .writeStrings(section, {
                                   {"StayOnTop", flag(NavStayOnTop)},
                                   {"NavTop", number(NavTop)},
                                   {"NavLeft", number(NavLeft)},
                                   {"Top", number(y())},
                                   {"Left", number(x())},
                                   {"SavedClientHeight", number(SavedClientHeight)},
                                   {"SavedClientWidth", number(SavedClientWidth)},
                                   {"BackupDir", BackupDir.toStdString()},
                                   {"NavFind", flag(NavFind)},
                                   {"LocationVisible", flag(!LocationPnl->isHidden())},
                               });
}

void TMainFrm::ExitExecute() {
    ActionLabelLinks->ClosePopups();
    // An open navigator keeps its place for the next start.
    if (NavFrm->isVisible())
        NavFrm->close();

    const std::string path = IniFileName.toStdString();
    FileSystem& fs = osFileSystem();
    bool writable = true;
    if (fs.exists(path) && fs.isReadOnly(path)) {
        try {
            fs.setReadOnly(path, false);
        } catch (const Exception&) {
            // Still read-only: told below.
        }
        if (fs.isReadOnly(path)) {
            ui::services().showInformation("Can't write to ini file because it's a readonly file.");
            writable = false;
        }
    }
    if (writable) {
        try {
            writeSettings();
        } catch (const Exception&) {
            // Not writable after all (a file or folder this user may not write): this
            // run's settings are not kept, but the program still ends.
            ui::services().showInformation("Can't write to ini file because it's a readonly file.");
        }
    }

    // The password kept for ReConnect has no more use; nor what was copied of the sites.
    modules_.DataMod.SetPassword("");
    ClipboardClearer->clearNow();
    SessionEnding = true;
    close();
}

} // namespace korvane
