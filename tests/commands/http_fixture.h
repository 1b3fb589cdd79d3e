/*
 * Carries a request through three steps: accept() gathers a connection's bytes up to the blank
 * line, take() decides by the route and the hold switch whether the reply is withheld for good,
 * held, delayed or sent at once, and answer() writes it. The route is looked up in take() and
 * again in answer(), so a route replaced while a request waits decides its reply. Nothing is
 * accepted or read until the event loop of the server's thread runs. The counters and the set of
 * open sockets are shared by these steps without a lock, so a test must call from that same
 * thread.
 */
#pragma once

// A small HTTP/1.1 server on a loopback address for the link check tests: each path answers as
// its route says, every request head is kept, and answers can be held back to count how many
// requests are under way at once.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace http {

struct Route {
    int status = 200;         // the answer to GET (and to HEAD unless headStatus is set)
    // Zero means not set. With status 200 and headStatus 405, HEAD gets 405 and GET 200.
    int headStatus = 0;       // the answer to HEAD when it differs
    QByteArray location;      // a Location header
    QByteArray setCookie;     // a Set-Cookie header
    // Tested first in take(), so neither hold() nor delayMs matters for such a route.
    bool never = false;       // read the request, never answer
    bool endlessBody = false; // GET: headers saying a 100 MB body that never comes
    int delayMs = 0;

    static Route answer(int status)
    {
        Route r;
        r.status = status;
        return r;
    }
    static Route redirect(int status, const QByteArray& location)
    {
        Route r = answer(status);
        r.location = location;
        return r;
    }
};

class Server : public QObject {
public:
    explicit Server(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")))
    {
        // Port 0 lets the system choose a free port, so tests running side by side do not collide;
        // port() tells which. A failed listen() shows only in isListening().
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString host() const { return m_server.serverAddress().toString(); }
    QString url(const QByteArray& path) const
    {
        // The path is filled in last, so a percent sign in it, as in %20, is not taken for a place
        // marker.
        return QStringLiteral("http://%1:%2%3")
            .arg(host())
            .arg(port())
            .arg(QString::fromLatin1(path));
    }
    void route(const QByteArray& path, const Route& r) { m_routes.insert(path, r); }

    // Held answers wait until release(); the count of requests waiting and its highest value.
    void hold(bool on) { m_hold = on; }
    void release()
    {
        m_hold = false;
        // Copied and cleared before the first reply goes out, so the loop walks a list that
        // nothing changes and waiting() no longer counts these requests. They are answered at
        // once, without their route's delayMs.
        const auto held = m_held;
        m_held.clear();
        for (const Pending& p : held)
            answer(p);
    }
    int waiting() const { return int(m_held.size()) + m_delayed; }
    int maxWaiting() const { return m_maxWaiting; }

    // Every request head received, and the "METHOD /path" of each, in order.
    const QList<QByteArray>& heads() const { return m_heads; }
    QList<QByteArray> requestLines() const
    {
        QList<QByteArray> out;
        for (const QByteArray& h : m_heads) {
            const QList<QByteArray> words = h.left(h.indexOf("\r\n")).split(' ');
            out.append(words.value(0) + ' ' + words.value(1));
        }
        return out;
    }
    void clearLog() { m_heads.clear(); }
    // Sockets the client closed while their request was still unanswered.
    int abandoned() const { return m_abandoned; }

private:
    struct Pending {
        // A guarded pointer, because the client may close and the socket be deleted while the
        // request is held or delayed.
        QPointer<QTcpSocket> socket;
        QByteArray method;
        QByteArray path;
    };

    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            auto answered = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [=, this] {
                if (*answered)
                    return;
                *buffer += socket->readAll();
                // A head can arrive in several reads; parsing waits for the blank line. Only the
                // first request of a connection is taken, what follows it is ignored.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                *answered = true;
                const QByteArray head = buffer->left(end + 4);
                m_heads.append(head);
                const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
                take(Pending{socket, words.value(0), words.value(1)});
            });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [=, this] {
                // answer() takes the socket out of m_open before it writes, so an ordinary close
                // after a reply is not counted. A client that leaves before its head is complete
                // is not counted either.
                if (*answered && m_open.contains(socket)) {
                    m_open.remove(socket);
                    ++m_abandoned;
                }
                socket->deleteLater();
            });
        }
    }

    void take(const Pending& p)
    {
        const Route r = m_routes.value(p.path, Route::answer(404));
        m_open.insert(p.socket);
        if (r.never) {
            count(1);
            return;
        }
        if (m_hold) {
            m_held.append(p);
            count(0);
            return;
        }
        if (r.delayMs > 0) {
            ++m_delayed;
            count(0);
            QTimer::singleShot(r.delayMs, this, [this, p] {
                --m_delayed;
                answer(p);
            });
            return;
        }
        answer(p);
    }

    void count(int never)
    {
        m_never += never;
        // Requests never answered stay in m_never for good, although waiting() leaves them out:
        // two of them and one held request make a highest value of 3.
        m_maxWaiting = qMax(m_maxWaiting, waiting() + m_never);
    }

    void answer(const Pending& p)
    {
        if (!p.socket || p.socket->state() != QAbstractSocket::ConnectedState)
            return;
        m_open.remove(p.socket);
        const Route r = m_routes.value(p.path, Route::answer(404));
        const bool head = p.method == "HEAD";
        const int status = head && r.headStatus ? r.headStatus : r.status;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + phrase(status) + "\r\n";
        if (!r.location.isEmpty())
            out += "Location: " + r.location + "\r\n";
        if (!r.setCookie.isEmpty())
            out += "Set-Cookie: " + r.setCookie + "\r\n";
        const QByteArray body = "<html>" + QByteArray::number(status) + "</html>";
        if (!head && r.endlessBody) {
            out += "Content-Type: text/html\r\nContent-Length: 100000000\r\n\r\n";
            p.socket->write(out + body);
            // Put back so that the client's cutting off the endless body counts as abandoned.
            m_open.insert(p.socket); // the rest never comes
            return;
        }
        // HEAD gets the length of the body GET would bring, 16 bytes for status 200, without the
        // body.
        out += "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n";
        if (!head)
            out += body;
        p.socket->write(out);
        p.socket->disconnectFromHost();
    }

    static QByteArray phrase(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 410:
            return "Gone";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        }
        return "Status";
    }

    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    QList<QByteArray> m_heads;
    QList<Pending> m_held;
    QSet<QTcpSocket*> m_open;
    bool m_hold = false;
    int m_delayed = 0;
    int m_never = 0;
    int m_maxWaiting = 0;
    int m_abandoned = 0;
};

// A port on which nothing listens: bound, then closed again.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    // Read before close(), after which the server no longer knows its port.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace http
