// Where the hand-off's socket may live: only in a folder of this user's that no one else may
// enter. Every other runtime folder is refused, and nothing is made through a link.

#include "commands/hand_off.h"
#include "commands/messages.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// Each test points XDG_RUNTIME_DIR where it needs it and does not put it back, so a test that
// calls socketPath has to set the variable first. peerOfAnotherUser makes its own socket and does
// not use the variable.
class TestHandOffFolder : public QObject {
    Q_OBJECT
private slots:
    void runtimeFolders_data();
    void runtimeFolders();
    void onePerWorkingFolder();
    void peerOfAnotherUser();
};

// The setup word picks the branches in runtimeFolders. A word that no branch tests for, such as
// "private", leaves the folder at 0700 with the variable pointing to it.
void TestHandOffFolder::runtimeFolders_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("private") << "private" << true;
    QTest::newRow("unset") << "unset" << false;
    QTest::newRow("relative") << "relative" << false;
    QTest::newRow("open to others") << "open" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("own folder open to others") << "own-open" << false;
    QTest::newRow("own folder a link") << "own-link" << false;
}

void TestHandOffFolder::runtimeFolders()
{
    QFETCH(QString, setup);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(runtime));
    // Set outright, because the mode mkdir gives depends on the umask. Rows that loosen something
    // start from this state, so their refusal comes from that one change.
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    const QByteArray own = QFile::encodeName(runtime) + "/zorval";
    if (setup == QLatin1String("open"))
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
    if (setup == QLatin1String("own-open"))
        QCOMPARE(::mkdir(own.constData(), 0755), 0);
    // The link leads to an empty folder, so anything created through it would show up in the
    // isEmpty check below.
    if (setup == QLatin1String("own-link"))
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), own.constData()), 0);
    if (setup == QLatin1String("unset"))
        qunsetenv("XDG_RUNTIME_DIR");
    else if (setup == QLatin1String("relative"))
        qputenv("XDG_RUNTIME_DIR", "run");
    else if (setup == QLatin1String("missing"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("none"))));
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    const handoff::SocketPath socket = handoff::socketPath(dir.path());
    const QString& path = socket.path;
    QCOMPARE(!path.isEmpty(), accepted);
    // Path and error exclude each other: an accepted folder gives a path and no error, a refused
    // one an empty path and an error. The dereference below relies on this.
    QCOMPARE(!socket.error, accepted);
    if (!accepted) {
        QVERIFY(!messages::text(*socket.error).isEmpty());
        // Nothing was made through the link, and an open folder stays as it was.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        return;
    }
    QVERIFY(path.startsWith(QFile::decodeName(own) + QLatin1Char('/')));
    struct stat st {};
    // lstat looks at the entry itself, so a link standing here would not pass with its target's
    // mode. In the accepted row the folder did not exist before socketPath was called.
    QCOMPARE(::lstat(own.constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
}

void TestHandOffFolder::onePerWorkingFolder()
{
    QTemporaryDir runtime;
    // QTemporaryDir creates its folder for the owner alone, so it is accepted without a chmod.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QTemporaryDir a;
    QTemporaryDir b;
    const handoff::SocketPath socketA = handoff::socketPath(a.path());
    QVERIFY(!socketA.error);
    const QString pathA = socketA.path;
    QVERIFY(!pathA.isEmpty());
    // The same folder however it is spelled; another folder, another socket.
    QCOMPARE(handoff::socketPath(a.path() + QStringLiteral("/./")).path, pathA);
    const handoff::SocketPath socketB = handoff::socketPath(b.path());
    QVERIFY(!socketB.error);
    QVERIFY(socketB.path != pathA);

    // Nobody listens: a request finds no program. One listener per folder.
    const handoff::Sent sent = handoff::send(a.path(), {}, 1000);
    // This has to come before first.listen, after which the folder would have a listener.
    QCOMPARE(sent.result, handoff::SendResult::NoProgram);
    QCOMPARE(messages::text(*sent.error), QStringLiteral("no copy of FELDO ZORVAL listens in the "
                                                         "folder \"") +
                                              a.path() + QLatin1Char('"'));
    handoff::Server first([](const QJsonObject&) { return QJsonObject(); });
    const std::optional<CommandError> unheard = first.listen(a.path());
    QVERIFY2(!unheard, qPrintable(unheard ? messages::text(*unheard) : QString()));
    handoff::Server second([](const QJsonObject&) { return QJsonObject(); });
    // first is still in scope and listening, which is what makes this second call fail.
    const std::optional<CommandError> again = second.listen(a.path());
    QVERIFY(again);
    QCOMPARE(messages::text(*again),
             QStringLiteral("another copy of FELDO ZORVAL is running in this folder"));
}

void TestHandOffFolder::peerOfAnotherUser()
{
    // A socket anyone may reach (the program's never is): the check of the peer's user still
    // tells this user's connection from another's.
    QTemporaryDir dir;
    // Without this the other user could not pass through the folder to reach the socket, whatever
    // the socket's own mode.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("s"));
    QLocalServer server;
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    QVERIFY(server.listen(path));
    // The first entry of asUser is the program and the rest are its arguments, followed by the
    // shell command. With {"env"} this runs env sh -c SCRIPT path; the shell sees path as $0 and
    // hands it to Python as sys.argv[1].
    const auto connectAs = [&](const QStringList& asUser) {
        QProcess child;
        child.start(asUser.isEmpty() ? QStringLiteral("sh") : asUser.first(),
                    asUser.mid(1) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                QStringLiteral("python3 -c "
                                                               "'import socket,sys,time; "
                                                               "s=socket.socket(socket.AF_UNIX); "
                                                               "s.connect(sys.argv[1]); "
                                                               "time.sleep(1)' \"$0\""),
                                                path});
        const bool connected = server.waitForNewConnection(10000);
        QLocalSocket* socket = connected ? server.nextPendingConnection() : nullptr;
        // The child sleeps for a second after connecting, so it is normally still there when its
        // user is looked up. With no connection this is false, hence the separate connected
        // result.
        const bool same = socket && handoff::peerIsThisUser(*socket);
        child.waitForFinished(10000);
        delete socket;
        return std::make_pair(connected, same);
    };
    const auto own = connectAs({QStringLiteral("env")});
    QVERIFY(own.first);
    QVERIFY(own.second);
    // The half above has already run for any user; only the switch to another uid needs root.
    if (::getuid() != 0)
        QSKIP("another user's connection needs root to start it (CI runs as root)");
    const auto other =
        connectAs({QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                   QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")});
    // Checked first, since a failed connection would also leave second false.
    QVERIFY(other.first);
    QVERIFY(!other.second);
}

QTEST_GUILESS_MAIN(TestHandOffFolder)
#include "tst_hand_off_folder.moc"
