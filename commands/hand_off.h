#pragma once

#include "commands/command_error.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// The running program's door for other processes of the same user: `zorval-cli` hands it a write
// while the program holds the data file, and a `zorval:` link started from a browser is handed to
// it. One local socket per working folder, in a private folder of the user's runtime folder
// ($XDG_RUNTIME_DIR/zorval, mode 0700, the user's own); both ends check that the other runs as
// the same user. A request and its answer are one JSON object each, on one line.
namespace handoff {

// Where a working folder's socket is, or why it cannot be.
struct SocketPath {
    QString path;
    std::optional<CommandError> error;
};
// The socket of the working folder `folder` (any spelling: the canonical path names it), the
// private folder made when missing. An error, and no path, when there is no private runtime
// folder: XDG_RUNTIME_DIR unset, not absolute, not a folder of this user's, or open to others.
SocketPath socketPath(const QString& folder);

// The longest request the program reads; a longer one is dropped unanswered.
constexpr qint64 MaxRequestBytes = qint64(1) << 20;

// Whether the process at the other end of the connected socket runs as this user.
bool peerIsThisUser(const QLocalSocket& socket);

enum class SendResult {
    Answered,   // `answer` holds the program's answer
    NoProgram,  // nobody listens on the socket (no program runs in that folder)
    NotTrusted, // the listener is not this user's, or the runtime folder is not private
    NoAnswer,   // the program took the request but did not answer in time
};

// What a request found: Answered with the program's `answer`, or `error` says what went wrong.
struct Sent {
    SendResult result = SendResult::NoProgram;
    QJsonObject answer;
    std::optional<CommandError> error;
};

// Sends `request` to the program listening in the working folder `folder` and waits for its
// answer up to `timeoutMs`.
Sent send(const QString& folder, const QJsonObject& request, int timeoutMs);

// The listening end, in the running program. `handle` gets each request (from this user only)
// and returns the answer. A copy that finds another already listening for the folder does not
// listen.
class Server : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QJsonObject(const QJsonObject& request)>;
    explicit Server(Handler handle, QObject* parent = nullptr);
    ~Server() override;

    // Returns why not when there is no private runtime folder, another copy listens already, or
    // the socket cannot be made.
    std::optional<CommandError> listen(const QString& folder);
    QString path() const;
    // Whether a request may be handled now; one that comes while not is held until it may.
    void setReady(std::function<bool()> ready);

private:
    void accept();
    void serve(const QPointer<QLocalSocket>& socket, const QJsonObject& request);

    Handler m_handle;
    std::function<bool()> m_ready;
    QLocalServer* m_server;
};

} // namespace handoff
