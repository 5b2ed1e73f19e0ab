/*
 * Lets a second start hand a message to the copy already running, over a local socket. Both ends
 * work out the same name from the program folder and the user. The sender writes three 32-bit
 * integers and waits; the server reads them, runs its callback and only then answers with one
 * byte. Name and request layout are shared by both ends, so a change to either must suit both.
 */
#include "korvane/OneCopy.h"

#include "platform/os/DataFolder.h"
#include "platform/ui/Application.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <unistd.h>

namespace korvane {

namespace {
constexpr int connectTimeoutMs = 1000;
// The running copy may be busy with a modal box; the second start waits for it.
constexpr int answerTimeoutMs = 30000;
constexpr char handled = 1;
} // namespace

QString OneCopy::serverName(const QString& programFolder) {
    // Made absolute and cleaned first, so a relative path or a trailing slash gives the same
    // digest. Symbolic links are not resolved: a folder reached through one counts as another.
    const QByteArray folder = QDir::cleanPath(QDir(programFolder).absolutePath()).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256);
    return QString::fromStdString(runtimeFolder(programFolder.toStdString())) +
           QStringLiteral("Korvane-%1-%2")
               .arg(static_cast<qulonglong>(::getuid()))
               .arg(QString::fromLatin1(digest.toHex().left(16)));
}

bool OneCopy::sendToRunningCopy(const QString& programFolder, int message, int wParam, int lParam) {
    QLocalSocket socket;
    socket.connectToServer(serverName(programFolder));
    // A listener that doesn't accept within the second counts as none, just like a missing socket.
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    QByteArray request;
    // QDataStream writes each qint32 as four bytes with no length in front, twelve in all, which
    // is the size the server waits for.
    QDataStream(&request, QIODevice::WriteOnly)
        << qint32(message) << qint32(wParam) << qint32(lParam);
    socket.write(request);
    socket.waitForBytesWritten(connectTimeoutMs);
    // Whatever the answer, a copy is running: this start ends.
    socket.waitForReadyRead(answerTimeoutMs);
    return true;
}

OneCopyServer::OneCopyServer(const QString& programFolder, MessageEvent onMessage, QObject* parent)
    : QObject(parent), onMessage_(std::move(onMessage)) {
    const QString name = OneCopy::serverName(programFolder);
    // Must come before listen, which applies the option when it creates the socket.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // No copy answered on this name before we got here, so a socket file left by a copy
    // that crashed is stale.
    if (!server_.listen(name)) {
        QLocalServer::removeServer(name);
        server_.listen(name);
    }
    connect(&server_, &QLocalServer::newConnection, this, &OneCopyServer::accept);
}

void OneCopyServer::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            constexpr qint64 requestSize = 3 * sizeof(qint32);
            // A request may arrive in pieces. With 8 of its 12 bytes here, they stay buffered
            // until the next readyRead.
            if (socket->bytesAvailable() < requestSize)
                return;
            qint32 message = 0, wParam = 0, lParam = 0;
            QDataStream(socket->read(requestSize)) >> message >> wParam >> lParam;
            ui::runHandler([&] {
                if (onMessage_)
                    onMessage_(message, wParam, lParam);
            });
            socket->write(&handled, 1);
            socket->flush();
        });
    }
}

} // namespace korvane
