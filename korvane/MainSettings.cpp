// kv.ini: read when the window is made, written only by the Exit command.
#include "korvane/Main.h"
#include "korvane/dialogs/Nav.h"
#include "platform/os/Exception.h"
#include "platform/os/Files.h"
#include "platform/os/ProfileFile.h"
#include "platform/ui/UiServices.h"

#include <QGuiApplication>
#include <QScreen>

namespace korvane {

namespace {
const std::string section = "Main";

QRect screenArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
} // namespace

void TMainFrm::readSettings() {
    const ProfileFile ini(IniFileName.toStdString());
    NavStayOnTop = ini.readBool(section, "StayOnTop", true);
    NavTop = ini.readInteger(section, "NavTop", 0);
    NavLeft = ini.readInteger(section, "NavLeft", 0);
    SavedClientHeight = ini.readInteger(section, "SavedClientHeight", 380);
    SavedClientWidth = ini.readInteger(section, "SavedClientWidth", 511);
    const QRect screen = screenArea();
    const int top = ini.readInteger(section, "Top", (screen.height() - SavedClientHeight) / 2);
    move(x(), top);
    const int left = ini.readInteger(section, "Left", (screen.width() - SavedClientWidth) / 2);
    move(left, y());
    BackupDir = QString::fromStdString(ini.readString(section, "BackupDir", ""));
    NavFind = ini.readBool(section, "NavFind", true);
    Loc1->setChecked(ini.readBool(section, "LocationVisible", true));
}

void TMainFrm::FormActivate() {
    if (!FirstTime)
        return;
    FirstTime = false;
    const ProfileFile ini(IniFileName.toStdString());
    const int top = ini.readInteger(section, "Top", y());
    const int left = ini.readInteger(section, "Left", x());
    move(left, top);
}

void TMainFrm::writeSettings() {
    ProfileFile ini(IniFileName.toStdString());
    ini.writeBool(section, "StayOnTop", NavStayOnTop);
    ini.writeInteger(section, "NavTop", NavTop);
    ini.writeInteger(section, "NavLeft", NavLeft);
    ini.writeInteger(section, "Top", y());
    ini.writeInteger(section, "Left", x());
    ini.writeInteger(section, "SavedClientHeight", SavedClientHeight);
    ini.writeInteger(section, "SavedClientWidth", SavedClientWidth);
    ini.writeString(section, "BackupDir", BackupDir.toStdString());
    ini.writeBool(section, "NavFind", NavFind);
    ini.writeBool(section, "LocationVisible", !LocationPnl->isHidden());
}

void TMainFrm::ExitExecute() {
    ActionLabelLinks->ClosePopups();
    // An open navigator keeps its place for the next start.
    if (NavFrm->isVisible())
        NavFrm->close();

    const std::string path = IniFileName.toStdString();
    bool writable = true;
    if (fileExists(path) && isReadOnly(path)) {
        try {
            setReadOnly(path, false);
        } catch (const Exception&) {
            // Still read-only: told below.
        }
        if (isReadOnly(path)) {
            ui::services().showInformation("Can't write to ini file because it's a readonly file.");
            writable = false;
        }
    }
    if (writable)
        writeSettings();

    SessionEnding = true;
    close();
}

} // namespace korvane
