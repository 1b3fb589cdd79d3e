/*
 * Passes one JSON request to the program running in a working folder and brings one JSON answer
 * back over a local socket. Both ends get the socket's path from socketPath, so they meet without
 * exchanging anything else. send does its half in one blocking call: connect, check the peer,
 * write a line, read a line. In the listening program, accept reads the line of each connection
 * and serve holds it until m_ready agrees, runs the handler, writes the answer and hangs up, so a
 * connection carries a single request.
 */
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
    // lstat looks at the link itself, so a symbolic link fails S_ISDIR even when it points to a
    // fitting folder. The mask 077 covers the group's and others' bits: mode 0750 leaves 050 and
    // is refused, 0700 leaves 0.
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// Frames requests as well as answers. Compact JSON escapes line breaks inside strings, so the
// newline added here is the only one and marks the end of the message for both readers.
QByteArray answerLine(const QJsonObject& answer)
{
    return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

SocketPath socketPath(const QString& folder)
{
    using Kind = CommandError::Kind;
    const auto refused = [](CommandError error) { return SocketPath{QString(), std::move(error)}; };
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith('/'))
        return refused(CommandError::about(Kind::HandOffNoRuntime, {}));
    if (!privateFolder(runtime))
        return refused(
            CommandError::about(Kind::HandOffRuntimeNotPrivate, QFile::decodeName(runtime)));
    const QByteArray own = runtime + "/zorval";
    // A folder that exists already is accepted here, whatever its owner or mode, which is why
    // privateFolder must look at it again before the path is used.
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return refused(
            CommandError::about(Kind::HandOffFolderNotMade, QFile::decodeName(own), errno));
    if (!privateFolder(own))
        return refused(CommandError::about(Kind::HandOffRuntimeNotPrivate, QFile::decodeName(own)));
    // Symbolic links and relative spellings resolve to one canonical path, so they hash to one
    // socket. The canonical path is empty for a folder that does not exist; the cleaned absolute
    // path then stands in.
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(folder).absolutePath());
    const QByteArray name =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    const QByteArray path = own + '/' + name;
    // sun_path needs room for a closing zero byte, hence >= and not >. "/zorval", the slash and 32
    // hex digits add 40 bytes, so a runtime folder of 14 bytes gives a path of 54.
    if (path.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return refused(CommandError::about(Kind::HandOffPathTooLong, QFile::decodeName(runtime)));
    return SocketPath{QFile::decodeName(path), std::nullopt};
}

bool peerIsThisUser(const QLocalSocket& socket)
{
    // The kernel fills in the peer's credentials for a connected socket, so the other end cannot
    // state them itself. A closed socket, a failed call or a short result counts as another user.
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto fd = int(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::getuid();
}

Sent send(const QString& folder, const QJsonObject& request, int timeoutMs)
{
    using Kind = CommandError::Kind;
    Sent sent;
    const auto failed = [&sent](SendResult result, const CommandError& error) {
        sent.result = result;
        sent.error = error;
        return sent;
    };
    const SocketPath socketAt = socketPath(folder);
    if (socketAt.error)
        return failed(SendResult::NotTrusted, *socketAt.error);
    const QString& path = socketAt.path;
    QLocalSocket socket;
    socket.connectToServer(path);
    // Connecting has its own limit of 2 seconds, outside timeoutMs: a call can take up to about
    // that much longer than the caller's limit.
    if (!socket.waitForConnected(2000))
        return failed(SendResult::NoProgram, CommandError::about(Kind::HandOffNoListener,
                                                                 QDir::toNativeSeparators(folder)));
    // The check comes before the write, so the request never reaches a listener of another user.
    if (!peerIsThisUser(socket))
        return failed(SendResult::NotTrusted, CommandError::about(Kind::HandOffNotThisUser, path));
    socket.write(answerLine(request));
    // One deadline covers both the writing and the wait for the answer. The waits below are given
    // at least 1 ms, because Qt takes -1 as waiting without end.
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return failed(SendResult::NoAnswer, CommandError::about(Kind::HandOffNotTaken, {}));
    }
    QByteArray line;
    while (!line.endsWith('\n')) {
        // The deadline counts only when no bytes are at hand, so an answer that has already
        // arrived is still read. readLine may return part of a line; the loop joins the parts
        // until the newline comes.
        if (socket.bytesAvailable() == 0 &&
            (deadline.hasExpired() ||
             !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))))
            return failed(SendResult::NoAnswer, CommandError::about(Kind::HandOffNoAnswer, {}));
        line += socket.readLine(MaxRequestBytes);
        if (line.size() > MaxRequestBytes)
            break;
    }
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return failed(SendResult::NoAnswer, CommandError::about(Kind::HandOffAnswerUnreadable, {}));
    sent.result = SendResult::Answered;
    sent.answer = document.object();
    return sent;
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

std::optional<CommandError> Server::listen(const QString& folder)
{
    const SocketPath socketAt = socketPath(folder);
    if (socketAt.error)
        return socketAt.error;
    const QString& path = socketAt.path;
    // A socket left by a copy that ended without closing it is removed; one that answers belongs
    // to a copy still running, which keeps it.
    {
        // The probe lives in its own block so that its connection is closed before this server
        // takes the path.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500))
            return CommandError::about(CommandError::Kind::HandOffRunning, {});
    }
    // Only after the probe went unanswered: removing the socket file of a running copy would cut
    // it off from new senders.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        CommandError error = CommandError::about(CommandError::Kind::HandOffCannotListen, path);
        error.detail = m_server->errorString();
        return error;
    }
    return std::nullopt;
}

void Server::accept()
{
    // One newConnection signal can stand for several connections, so the queue is emptied each
    // time.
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
            // Part of a line stays in the socket's buffer until a later readyRead completes it. A
            // peer that sends more than MaxRequestBytes without a newline is cut off, which bounds
            // the memory it can take.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > MaxRequestBytes)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(MaxRequestBytes + 1);
            // Set before serve, which may hold the request for a while: more bytes arriving
            // meanwhile must not start a second request on this connection.
            socket->setProperty("answered", true);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (!document.isObject()) {
                QJsonObject answer;
                answer.insert(QStringLiteral("status"), 2);
                answer.insert(QStringLiteral("message"), messages::handOffRequestUnreadable());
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
        // The request is tried again every 50 ms, so a program busy for 2 seconds is asked about
        // 40 times. The lambda's QPointer turns null if the sender hangs up, and the request is
        // then dropped without reaching the handler.
        QTimer::singleShot(50, this, [this, socket, request] { serve(socket, request); });
        return;
    }
    const QJsonObject answer = m_handle(request);
    // The handler may wait in an event loop of its own: the connection may end meanwhile.
    if (!socket)
        return;
    socket->write(answerLine(answer));
    // Closes only after the pending answer has been written out.
    socket->disconnectFromServer();
}

} // namespace handoff
