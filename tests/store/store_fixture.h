#pragma once

// Shared by the store tests: fixture files put and read back byte for byte, and work done in a
// forked child, where a limit such as a full disk can be set without touching the test process.

#include "store_reports.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The child's exit status: 0 when `body` returned true, 1 when false, 100 + the signal that ended
// it. The child never returns into the test. Only the forking thread goes on in the child: a lock
// another thread held at the fork stays held there for ever, so a child still running after two
// minutes is killed (and told) rather than left to stop the whole test run.
template <typename Body> int inChild(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    for (int waited = 0;; ++waited) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (waited == 120'000) {
            qWarning("The test's child process %d did not end within two minutes: killed", pid);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// In a child: no file may grow past `bytes`, and a write past it fails as on a full disk instead of
// raising SIGXFSZ.
inline bool fillDiskAt(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

inline void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// The unprivileged user that permission cases run as when the tests run as root (as CI does),
// since root's writes ignore permission bits.
constexpr uid_t unprivilegedId = 65534;

// Gives `path` to the unprivileged user when running as root, so that it owns what it works on.
inline bool giveToUnprivileged(const QString& path)
{
    return ::geteuid() != 0 ||
           ::chown(QFile::encodeName(path).constData(), unprivilegedId, unprivilegedId) == 0;
}

// `body` in a child that, when the tests run as root, first drops to the unprivileged user
// (setpriv --reuid=65534 --regid=65534 --clear-groups, by system calls); otherwise as it is. The
// exit status as inChild gives it; 2 when the user could not be changed.
template <typename Body> int inChildAsUser(Body body)
{
    return inChild([&] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedId) != 0 ||
                                 ::setuid(unprivilegedId) != 0))
            ::_exit(2);
        return body();
    });
}
