#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

namespace korvane {

// The message a second start hands to the running copy: the first application-defined
// message number plus 2, with both parameters 1.
constexpr int WM_KORVANE_ACTIVATE = 0x8002;

// Finds a running copy of the program of one program folder for the same user, through a
// local socket named after both. The running copy listens (OneCopyServer); a second start
// hands it a message and waits until the running copy has handled it.
namespace OneCopy {
// The socket's path for a program folder and the present user, in the folder that
// platform/os/DataFolder.h gives for such files.
QString serverName(const QString& programFolder);
// Hands message (wParam, lParam) to the running copy and waits for its answer; false when
// no copy of this folder runs.
bool sendToRunningCopy(const QString& programFolder, int message, int wParam, int lParam);
} // namespace OneCopy

// The running copy's end: receives the messages of later starts and answers each one once
// OnMessage has handled it.
class OneCopyServer : public QObject {
    Q_OBJECT
public:
    using MessageEvent = std::function<void(int Message, int WParam, int LParam)>;

    OneCopyServer(const QString& programFolder, MessageEvent onMessage, QObject* parent = nullptr);
    bool isListening() const { return server_.isListening(); }

private:
    void accept();

    QLocalServer server_;
    MessageEvent onMessage_;
};

} // namespace korvane
