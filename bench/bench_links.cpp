/*
 * Times one run of LinkChecker over a fixed list of addresses and turns the result into an exit
 * code. Started with --server, the program is the answering server; otherwise it registers the
 * benchmark, which starts the same executable again as that server, reads the ports it prints,
 * builds the targets and waits in an event loop until the checker has finished. The measured
 * values go into one shared Figures object, which main reads for its verdict once the benchmark
 * library has run.
 */
#include "bench/bench_support.h"
#include "commands/link_check.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

// CHECK LINKS over 10,000 addresses against a local server that answers each request after
// 50 ms. With 8 requests at once the run cannot take less than 10,000 x 50 ms / 8 = 62.5 s: that
// is the limit the time is measured against. The addresses are spread over 16 loopback hosts so
// the limit of 2 per host never binds. Beside the time: the longest the event loop went without
// running a 10 ms timer (the window's responsiveness), and the peak resident memory above what
// the process held just before the run. The server runs in a child process of its own.

namespace {

constexpr int Addresses = 10'000;
constexpr int DelayMs = 50;
constexpr int Hosts = 16;
// Both goals are upper bounds: a ratio of 1.3 allows 1.3 x 62.5 s = 81.25 s for the whole run.
constexpr double TimeGoal = 1.3;
constexpr double MemoryGoalMiB = 30;

// The child: one listening socket on each of 127.0.0.2 .. 127.0.0.(Hosts + 1), every request
// answered 200 after DelayMs; prints "address port" lines, then serves until stdin closes.
int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QTcpServer>> servers;
    for (int h = 0; h < Hosts; ++h) {
        auto server = std::make_unique<QTcpServer>();
        const QHostAddress address(QStringLiteral("127.0.0.%1").arg(h + 2));
        // Port 0 lets the system pick a free port for each address, which is why the port has to
        // be printed for the parent.
        if (!server->listen(address, 0)) {
            std::fprintf(stderr, "cannot listen on %s\n", qPrintable(address.toString()));
            return 2;
        }
        // The raw pointer stays valid after the unique_ptr moves into the vector: the move hands
        // over ownership and leaves the server where it is.
        QTcpServer* s = server.get();
        QObject::connect(s, &QTcpServer::newConnection, s, [s] {
            while (QTcpSocket* socket = s->nextPendingConnection()) {
                auto* head = new QByteArray;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, head] {
                    delete head;
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head] {
                    // A buffer that ends in the blank line means the answer is already scheduled,
                    // so later data on this connection starts no second one.
                    if (head->endsWith("\r\n\r\n"))
                        return;
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n"))
                        return;
                    *head = "\r\n\r\n";
                    // The socket is the timer's context, so a socket destroyed within the delay
                    // takes its pending answer with it.
                    QTimer::singleShot(DelayMs, socket, [socket] {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"
                                      "Connection: close\r\n\r\n");
                        socket->disconnectFromHost();
                    });
                });
            }
        });
        std::printf("%s %u\n", qPrintable(address.toString()), unsigned(s->serverPort()));
        servers.push_back(std::move(server));
    }
    // Standard output is a pipe here and buffered in full; without the flush the parent would not
    // see the lines while the server sits in exec.
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte;
        if (::read(0, &byte, 1) <= 0)
            app.quit();
    });
    return app.exec();
}

long long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   5120 kB" loses its first 6 characters and the outer blanks, and the
    // first word left, 5120, is the result.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Figures {
    double seconds = 0;
    double limitSeconds = 0;
    double maxStallMs = 0;
    double memoryMiB = 0;
    int ok = 0;
};
Figures figures;

void linkCheck(benchmark::State& state)
{
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--server")});
    QList<QPair<QString, QString>> hosts;
    // The 10 s apply to each wait, not to the whole start; a line that has arrived in part stays
    // buffered until its rest comes.
    while (hosts.size() < Hosts && server.waitForReadyRead(10'000)) {
        while (server.canReadLine()) {
            const QList<QByteArray> words = server.readLine().trimmed().split(' ');
            hosts.append(
                {QString::fromLatin1(words.value(0)), QString::fromLatin1(words.value(1))});
        }
    }
    if (hosts.size() < Hosts) {
        state.SkipWithError("the test server did not start");
        return;
    }
    QList<LinkTarget> targets;
    for (int i = 0; i < Addresses; ++i) {
        // For i = 17 this takes hosts[1], with /site/17 as the path and 18 as the target's first
        // field. 16 hosts at 2 requests each leave room for 32.
        const auto& [address, port] = hosts[i % Hosts];
        targets.append(
            LinkTarget{i + 1, QByteArray(64, 'a'),
                       QStringLiteral("http://%1:%2/site/%3").arg(address, port).arg(i)});
    }

    for (auto _ : state) {
        LinkChecker checker(LinkCheckOptions{});
        int ok = 0;
        QObject::connect(&checker, &LinkChecker::checked,
                         [&](const LinkTarget&, const LinkResult& r) {
                             ok += r.outcome == LinkOutcome::Ok ? 1 : 0;
                         });
        QTimer tick;
        tick.setInterval(10);
        double last = 0, maxGap = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double t = bench::now();
            maxGap = qMax(maxGap, t - last);
            last = t;
        });
        QEventLoop loop;
        QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
        const long long before = residentKiB();
        const double t0 = bench::now();
        // Counting from t0 makes the first gap include the time spent inside start, during which
        // the loop cannot run the timer.
        last = t0;
        tick.start();
        checker.start(targets);
        loop.exec();
        const double t1 = bench::now();
        tick.stop();
        state.SetIterationTime(t1 - t0);
        figures.seconds = t1 - t0;
        figures.limitSeconds = double(Addresses) * DelayMs / 1000 / 8;
        // The timer's own interval is taken off: a longest gap of 35 ms is a stall of 25 ms, and
        // one below 10 ms counts as 0.
        figures.maxStallMs = 1000 * qMax(maxGap - 0.010, 0.0);
        figures.memoryMiB = double(bench::peakResidentKiB() - before) / 1024;
        figures.ok = ok;
    }
    state.counters["limit_s"] = figures.limitSeconds;
    state.counters["ratio"] = figures.seconds / figures.limitSeconds;
    state.counters["goal"] = TimeGoal;
    state.counters["max_stall_ms"] = figures.maxStallMs;
    state.counters["memory_MiB"] = figures.memoryMiB;
    state.counters["ok"] = figures.ok;
    // The server sees end of input and quits by itself; it is killed only if that takes more than
    // 5 s.
    server.closeWriteChannel();
    if (!server.waitForFinished(5'000))
        server.kill();
}

} // namespace

int main(int argc, char** argv)
{
    // The server part branches off before the benchmark library parses the arguments, since that
    // would reject --server as unrecognized.
    if (argc >= 2 && QByteArray(argv[1]) == "--server")
        return serve(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("LinkCheck/10000", linkCheck)
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Still 0 if the measuring loop never ran, for example when the server did not start; this
    // also keeps the division below from dividing by zero.
    if (figures.limitSeconds == 0)
        return 2;

    const double ratio = figures.seconds / figures.limitSeconds;
    // Each address must have come back Ok, so a run that is fast because requests failed does not
    // meet the goal.
    const bool timeOk = ratio <= TimeGoal && figures.ok == Addresses;
    const bool memoryOk = figures.memoryMiB <= MemoryGoalMiB;
    std::printf("\n%-40s %8.3f  goal <= %.1f  (%.1f s against %.1f s; %d of %d OK)%s\n",
                "LinkCheck/10000 time ratio", ratio, TimeGoal, figures.seconds,
                figures.limitSeconds, figures.ok, Addresses, timeOk ? "" : "   MISSED");
    std::printf("%-40s %8.2f MiB  goal <= %.0f MiB%s\n", "LinkCheck/10000 memory above idle",
                figures.memoryMiB, MemoryGoalMiB, memoryOk ? "" : "   MISSED");
    std::printf("%-40s %8.1f ms  (longest wait of a 10 ms timer beyond its interval)\n",
                "LinkCheck/10000 event loop stall", figures.maxStallMs);
    return timeOk && memoryOk ? 0 : 1;
}
