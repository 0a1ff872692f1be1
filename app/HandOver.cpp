#include "app/HandOver.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <string>
#include <string_view>
#include <vector>

#include "front/HandOverMessage.h"

namespace nirvok {

namespace {

constexpr int kTimeoutMs = 3000;

// Paths are bytes: each goes as it is.
QByteArray encode(const QStringList& paths) {
    std::vector<std::string> bytes;
    for (const QString& p : paths) {
        bytes.push_back(QFile::encodeName(p).toStdString());
    }
    return QByteArray::fromStdString(packHandOver(bytes));
}

QStringList decode(const QByteArray& data) {
    QStringList paths;
    const std::string_view bytes(data.constData(), static_cast<std::size_t>(data.size()));
    for (const std::string& p : unpackHandOver(bytes)) {
        paths << QFile::decodeName(QByteArray::fromStdString(p));
    }
    return paths;
}

}  // namespace

QString HandOver::socketPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QDir(runtime).filePath("nirvok.socket");
}

bool HandOver::sendToRunningWindow(const QStringList& paths) {
    const QString path = socketPath();
    if (path.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kTimeoutMs)) {
        return false;
    }
    socket.write(encode(paths));
    socket.disconnectFromServer();  // the end of the paths
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(kTimeoutMs);
}

bool HandOver::listen(std::function<void(const QStringList&)> received) {
    received_ = std::move(received);
    const QString path = socketPath();
    if (path.isEmpty()) {
        return false;
    }
    // The runtime folder is the user's alone; the socket is too.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        // A socket left by a window that was killed: nobody answers on it.
        QLocalServer::removeServer(path);
        if (!server_.listen(path)) {
            return false;
        }
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            auto data = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, data] { *data += socket->readAll(); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, data] {
                *data += socket->readAll();
                socket->deleteLater();
                if (received_) {
                    received_(decode(*data));
                }
            });
        }
    });
    return true;
}

}  // namespace nirvok
