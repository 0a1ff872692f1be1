#include "app/HandOver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "front/HandOverMessage.h"

namespace nirvok {

namespace {

// Paths are bytes: each goes as it is.
QByteArray encode(const QStringList& paths) {
    std::vector<std::string> bytes;
    for (const QString& p : paths) {
        bytes.push_back(QFile::encodeName(p).toStdString());
    }
    return QByteArray::fromStdString(packHandOver(bytes));
}

QStringList decoded(const std::vector<std::string>& paths) {
    QStringList out;
    for (const std::string& p : paths) {
        out << QFile::decodeName(QByteArray::fromStdString(p));
    }
    return out;
}

// A socket, as far as the file's type tells: neither a file, a folder nor a
// link. Only such an entry is ever removed, and only when nobody answers.
bool looksLikeSocket(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isSymLink() && !info.isFile() && !info.isDir();
}

QString notASocket(const QString& path) {
    return HandOver::tr("%1 не является сокетом: его не трогаем.").arg(QDir::toNativeSeparators(path));
}

QString noRuntimeFolder() {
    return HandOver::tr("Нет папки для сокета: переменная XDG_RUNTIME_DIR не задана или папка недоступна.");
}

enum class Probe { answers, dead, gone, unusable };

// What a connection to `path` that did not come about tells of it.
Probe failedConnection(const QLocalSocket& socket, const QString& path, QString& reason) {
    switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError: return Probe::gone;
        case QLocalSocket::ConnectionRefusedError:
            if (looksLikeSocket(path)) {
                return Probe::dead;
            }
            reason = notASocket(path);
            return Probe::unusable;
        // A backlog so full that the connection waits still has a listener.
        case QLocalSocket::SocketTimeoutError: return Probe::answers;
        default:
            reason = HandOver::tr("Не удалось соединиться с %1: %2")
                         .arg(QDir::toNativeSeparators(path), socket.errorString());
            return Probe::unusable;
    }
}

// Whether a window answers on `path`: the system takes a connection as soon
// as a listening socket is behind it, so a window that is busy counts as
// answering too.
Probe probe(const QString& path, QString& reason) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(HandOver::kAnswerTimeoutMs)) {
        socket.abort();  // sends nothing, so the window lists nothing
        return Probe::answers;
    }
    return failedConnection(socket, path, reason);
}

}  // namespace

QString HandOver::socketPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QDir(runtime).filePath("nirvok.socket");
}

HandOver::Sent HandOver::sendToRunningWindow(const QStringList& paths, const QString& socketFile, int timeoutMs) {
    using Outcome = Sent::Outcome;
    if (socketFile.isEmpty()) {
        return {Outcome::unusable, noRuntimeFolder()};
    }
    const QFileInfo info(socketFile);
    if (!info.exists() && !info.isSymLink()) {
        return {Outcome::noWindow, {}};
    }
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketFile);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        QString reason;
        switch (failedConnection(socket, socketFile, reason)) {
            case Probe::answers: break;
            case Probe::dead:
            case Probe::gone: return {Outcome::noWindow, {}};
            case Probe::unusable: return {Outcome::unusable, reason};
        }
    }
    const QString noAnswer = tr("Окно Нирвок, открытое раньше, не ответило вовремя.");
    if (socket.state() != QLocalSocket::ConnectedState) {
        return {Outcome::noAnswer, noAnswer};
    }
    socket.write(encode(paths));
    // The paths count as handed over only when the window says it took
    // them: a window that hangs would otherwise swallow them unseen.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            return {Outcome::noAnswer, noAnswer};
        }
    }
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return {Outcome::noAnswer, noAnswer};
        }
    }
    char answer = 0;
    if (!socket.getChar(&answer) || answer != kHandOverTaken) {
        return {Outcome::noAnswer, noAnswer};
    }
    socket.disconnectFromServer();
    return {Outcome::taken, {}};
}

HandOver::Listening HandOver::listen(std::function<void(const QStringList&)> received, const QString& socketFile) {
    using Outcome = Listening::Outcome;
    received_ = std::move(received);
    if (socketFile.isEmpty()) {
        return {Outcome::unusable, noRuntimeFolder()};
    }
    // Two windows that start together take turns: else both could find the
    // same dead socket, and the later one would remove the socket the
    // earlier one has just made.
    QLockFile turn(socketFile + ".lock");
    if (!turn.tryLock(kAnswerTimeoutMs)) {
        return {Outcome::unusable, tr("Не удалось занять %1.").arg(QDir::toNativeSeparators(turn.fileName()))};
    }
    // No socket options: with them the server is made aside and renamed onto
    // the path, which would silently replace the socket of a window that
    // answers. The runtime folder is the user's alone, and so is the socket
    // once it is made.
    server_.setSocketOptions(QLocalServer::NoOptions);
    for (int attempt = 0; !server_.listen(socketFile); ++attempt) {
        if (server_.serverError() != QAbstractSocket::AddressInUseError || attempt > 0) {
            return {Outcome::unusable, tr("Не удалось открыть сокет %1: %2")
                                           .arg(QDir::toNativeSeparators(socketFile), server_.errorString())};
        }
        QString reason;
        switch (probe(socketFile, reason)) {
            case Probe::answers: return {Outcome::otherWindow, {}};
            case Probe::unusable: return {Outcome::unusable, reason};
            case Probe::gone: break;
            case Probe::dead:
                // Left by a window that was killed: nobody answers on it.
                if (!QFile::remove(socketFile)) {
                    return {Outcome::unusable, tr("Не удалось удалить брошенный сокет %1.")
                                                   .arg(QDir::toNativeSeparators(socketFile))};
                }
                break;
        }
    }
    (void)QFile::setPermissions(socketFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            struct Arriving {
                QByteArray bytes;
                bool taken = false;
            };
            auto arriving = std::make_shared<Arriving>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, arriving] {
                const QByteArray more = socket->readAll();
                if (arriving->taken) {
                    return;  // whatever follows the end is no hand-over
                }
                arriving->bytes += more;
                const QByteArray& bytes = arriving->bytes;
                const auto paths =
                    unpackHandOver(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
                if (!paths) {
                    return;
                }
                arriving->taken = true;
                // Listed only while the start still waits for the answer: one
                // that gave up opens a window of its own for them.
                socket->write(&kHandOverTaken, 1);
                const bool answered = socket->flush() && socket->state() == QLocalSocket::ConnectedState;
                socket->disconnectFromServer();
                if (answered && received_) {
                    received_(decoded(*paths));
                }
            });
        }
    });
    return {Outcome::listening, {}};
}

}  // namespace nirvok
