#include "commands/hand_off.h"

#include "commands/messages.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace handoff {

namespace {

// A folder of this user's that no one else may enter; `path` must not be a symbolic link.
bool privateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

QByteArray answerLine(const QJsonObject& answer)
{
    return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QString socketPath(const QString& folder, QString* why)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith('/')) {
        *why = Messages::tr("XDG_RUNTIME_DIR names no private folder of this user");
        return {};
    }
    if (!privateFolder(runtime)) {
        *why = Messages::tr("the runtime folder %1 is not a private folder of this user")
                   .arg(messages::quoted(QFile::decodeName(runtime)));
        return {};
    }
    const QByteArray own = runtime + "/zorval";
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        *why = Messages::tr("the folder %1 cannot be made: %2")
                   .arg(messages::quoted(QFile::decodeName(own)), messages::reason(errno));
        return {};
    }
    if (!privateFolder(own)) {
        *why = Messages::tr("the runtime folder %1 is not a private folder of this user")
                   .arg(messages::quoted(QFile::decodeName(own)));
        return {};
    }
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(folder).absolutePath());
    const QByteArray name =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    const QByteArray path = own + '/' + name;
    if (path.size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        *why = Messages::tr("the runtime folder %1 has too long a path for a socket")
                   .arg(messages::quoted(QFile::decodeName(runtime)));
        return {};
    }
    return QFile::decodeName(path);
}

bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto fd = int(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::getuid();
}

SendResult send(const QString& folder, const QJsonObject& request, int timeoutMs,
                QJsonObject* answer, QString* why)
{
    const QString path = socketPath(folder, why);
    if (path.isEmpty())
        return SendResult::NotTrusted;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000)) {
        *why = Messages::tr("no copy of FELDO ZORVAL listens in the folder %1")
                   .arg(messages::quoted(QDir::toNativeSeparators(folder)));
        return SendResult::NoProgram;
    }
    if (!peerIsThisUser(socket)) {
        *why = Messages::tr("the socket %1 is not held by this user").arg(messages::quoted(path));
        return SendResult::NotTrusted;
    }
    socket.write(answerLine(request));
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
            *why = Messages::tr("the program did not take the request");
            return SendResult::NoAnswer;
        }
    }
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (socket.bytesAvailable() == 0 &&
            (deadline.hasExpired() ||
             !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))) {
            *why = Messages::tr("the program did not answer");
            return SendResult::NoAnswer;
        }
        line += socket.readLine(MaxRequestBytes);
        if (line.size() > MaxRequestBytes)
            break;
    }
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) {
        *why = Messages::tr("the program's answer could not be read");
        return SendResult::NoAnswer;
    }
    *answer = document.object();
    return SendResult::Answered;
}

Server::Server(Handler handle, QObject* parent)
    : QObject(parent), m_handle(std::move(handle)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &Server::accept);
}

Server::~Server() = default;

QString Server::path() const
{
    return m_server->fullServerName();
}

bool Server::listen(const QString& folder, QString* why)
{
    const QString path = socketPath(folder, why);
    if (path.isEmpty())
        return false;
    // A socket left by a copy that ended without closing it is removed; one that answers belongs
    // to a copy still running, which keeps it.
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            *why = Messages::tr("another copy of FELDO ZORVAL is running in this folder");
            return false;
        }
    }
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        *why = m_server->errorString();
        return false;
    }
    return true;
}

void Server::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool())
                return;
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > MaxRequestBytes)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(MaxRequestBytes + 1);
            socket->setProperty("answered", true);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (!document.isObject()) {
                QJsonObject answer;
                answer.insert(QStringLiteral("status"), 2);
                answer.insert(QStringLiteral("message"),
                              Messages::tr("the request could not be read"));
                socket->write(answerLine(answer));
                socket->disconnectFromServer();
                return;
            }
            serve(socket, document.object());
        });
        // A request that came before the connection was taken up.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
    }
}

void Server::setReady(std::function<bool()> ready)
{
    m_ready = std::move(ready);
}

void Server::serve(const QPointer<QLocalSocket>& socket, const QJsonObject& request)
{
    if (!socket)
        return;
    // Until the program may take it (not in the middle of a command of its own), the request
    // waits; the other end waits for its answer.
    if (m_ready && !m_ready()) {
        QTimer::singleShot(50, this, [this, socket, request] { serve(socket, request); });
        return;
    }
    const QJsonObject answer = m_handle(request);
    // The handler may wait in an event loop of its own: the connection may end meanwhile.
    if (!socket)
        return;
    socket->write(answerLine(answer));
    socket->disconnectFromServer();
}

} // namespace handoff
