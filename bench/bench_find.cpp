#include "app/app_context.h"
#include "bench/bench_support.h"
#include "bench/window_child.h"
#include "commands/duplicates.h"
#include "commands/find_search.h"
#include "commands/slot_table_model.h"
#include "store/data_file.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "store/site_record.h"
#include "store/slot_blocks.h"
#include "ui/find/find_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

// FIND over 1,000,000 slots beside the machine's own limit in the same run: the page-aligned read
// of the whole file, in the same iteration and from the same page cache. The ratio is the figure
// that counts.

namespace {

using bench::die;
using bench::median;
using bench::openForReading;

constexpr int Total = 1'000'000;
bench::Workspace* workspace = nullptr;

struct Outcome {
    std::string name;
    std::vector<double> commandSeconds; // one per iteration
    std::vector<double> limitSeconds;   // the same iterations' reads
    double goal = 0;                    // 0: reported only
    std::string note;
};
std::vector<Outcome> outcomes;

// `command` then the plain read of `path`, each timed, every iteration. Every iteration gives one
// ratio (both sides meet the same state of the machine); the figure is their median.
void timeAgainstRead(benchmark::State& state, const std::string& name, const QString& path,
                     const std::function<std::string()>& command, double goal)
{
    const int fd = openForReading(path);
    bench::AlignedBuffer buffer(bench::PlainChunk);
    const long long length = bench::plainRead(fd, buffer); // warm the page cache
    Outcome* outcome = nullptr;
    for (Outcome& o : outcomes) {
        if (o.name == name)
            outcome = &o;
    }
    if (!outcome) {
        outcomes.push_back({name, {}, {}, goal, {}});
        outcome = &outcomes.back();
    }
    double commandTotal = 0;
    double limitTotal = 0;
    for (auto _ : state) {
        const double t0 = bench::now();
        outcome->note = command();
        const double t1 = bench::now();
        if (bench::plainRead(fd, buffer) != length)
            die(QStringLiteral("short read of %1").arg(path));
        const double t2 = bench::now();
        state.SetIterationTime(t1 - t0);
        commandTotal += t1 - t0;
        limitTotal += t2 - t1;
        outcome->commandSeconds.push_back(t1 - t0);
        outcome->limitSeconds.push_back(t2 - t1);
    }
    ::close(fd);
    const double iterations = double(state.iterations());
    state.counters["limit_ms"] = 1000 * limitTotal / iterations;
    state.counters["ratio"] = commandTotal / limitTotal;
    if (goal > 0)
        state.counters["goal"] = goal;
}

// `lanes` 0: the threads the command takes by itself on this machine; 1: one thread, reported
// beside it for a machine of one processor.
void findBench(benchmark::State& state, const std::string& name, bench::Kind kind,
               const QString& text, std::size_t expected, double goal, int lanes = 0)
{
    const QString path = workspace->dataFile(kind, Total);
    FindQuery query;
    query.text = text;
    timeAgainstRead(
        state, name, path,
        [&] {
            const FindOutcome found =
                findSlotsWith(ScanWay(ScanKernel::Fastest, lanes), path, 0, 0, query);
            if (found.status != FindOutcome::Status::Done || found.hits.size() != expected)
                die(QStringLiteral("FIND %1 found %2, expected %3")
                        .arg(text)
                        .arg(found.hits.size())
                        .arg(expected));
            char note[32];
            std::snprintf(note, sizeof note, "%zu hits", found.hits.size());
            return std::string(note);
        },
        goal);
}

// The live file with one slot in a hundred given the address of the slot fifty before it, its
// host in capitals (the same address by addressKey): 10,000 groups of two.
QString duplicatesFile()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = workspace->filePath(QStringLiteral("duplicates.dat"));
    if (!bench::writeDataFile(path, bench::Kind::Live, Total))
        die(QStringLiteral("cannot write %1").arg(path));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        die(QStringLiteral("cannot open %1").arg(path));
    char address[SiteRecord::TextWidth];
    for (int n = 100; n <= Total; n += 100) {
        const int original = n - 50; // never itself a copy
        const off_t from = off_t(original - 1) * slot::Size + slot::AddressOffset;
        if (::pread(fd, address, sizeof address, from) != qint64(sizeof address))
            die(QStringLiteral("cannot read %1").arg(path));
        std::memcpy(address + 7, "WWW.EXAMPLE.COM", 15);
        const off_t to = off_t(n - 1) * slot::Size + slot::AddressOffset;
        if (::pwrite(fd, address, sizeof address, to) != qint64(sizeof address))
            die(QStringLiteral("cannot write %1").arg(path));
    }
    ::fdatasync(fd);
    ::close(fd);
    return path;
}

void duplicatesBench(benchmark::State& state, const std::string& name, double goal, int lanes)
{
    const QString path = duplicatesFile();
    timeAgainstRead(
        state, name, path,
        [&] {
            const DuplicateOutcome found =
                findDuplicatesWith(ScanWay(ScanKernel::Fastest, lanes), path, 0, 0);
            if (found.status != DuplicateOutcome::Status::Done || found.groupCount() != Total / 100)
                die(QStringLiteral("DUPLICATES found %1 groups").arg(found.groupCount()));
            char note[32];
            std::snprintf(note, sizeof note, "%d groups", found.groupCount());
            return std::string(note);
        },
        goal);
}

// The FIND window in a child process of its own: the program started on `folder`, FIND opened
// with an empty query (every entry a hit), timed until the table's first paint with rows (the
// first rows, shown while the rest is searched). Prints the milliseconds, the peak resident
// memory in KiB once the whole list is in, and its rows.
int windowChild(const QString& folder)
{
    const bench::WindowChild process("zorval_bench_find", folder);
    AppContext context;
    context.start();
    FindWindow* find = context.find();
    QTableView* table = find->table();

    // The first paint of the table once the search's first rows are in.
    struct Watch : QObject {
        FindWindow* window;
        QElapsedTimer clock;
        qint64 painted = -1;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Paint || painted >= 0 || window->firstRowsPending())
                return false;
            watched->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            painted = clock.nsecsElapsed();
            return true;
        }
    } watch;
    watch.window = find;
    table->viewport()->installEventFilter(&watch);
    watch.clock.start();
    find->find();
    QElapsedTimer limit;
    limit.start();
    QTimer wake; // so that the wait ends even if nothing else happens
    wake.start(5);
    // Waiting as the window's own event loop waits, without turning a processor of its own.
    while ((watch.painted < 0 || find->searchPending()) && limit.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (watch.painted < 0 || find->searchPending())
        return 2;
    table->viewport()->repaint();
    std::printf("%.3f %lld %d\n", double(watch.painted) / 1e6, bench::peakResidentKiB(),
                find->model()->rowCount());
    return 0;
}

bool prepareFolder(const QString& folder, const QString& data);
QString duplicatesFile();

// Rounds of FIND and DUPLICATES through the window in a child process of its own: each round a
// query that finds every tenth entry, then DUPLICATES, then DUPLICATES off again, each waited for
// until its rows are shown. Prints the resident memory in KiB after the first round and after the
// last.
int roundsChild(const QString& folder, int rounds)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "zorval_bench_find";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QDir::setCurrent(folder);
    AppContext context;
    context.start();
    FindWindow* find = context.find();
    auto* text = find->findChild<QLineEdit*>(QStringLiteral("find_text"));
    auto* duplicates = find->findChild<QCheckBox*>(QStringLiteral("find_duplicates"));
    if (!text || !duplicates)
        return 3;
    const auto settle = [&] {
        QElapsedTimer clock;
        clock.start();
        while ((find->searchPending() || clock.elapsed() < 50) && clock.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !find->searchPending();
    };
    find->find();
    if (!settle())
        return 2;
    long long afterFirst = 0;
    for (int round = 1; round <= rounds; ++round) {
        text->setText(QStringLiteral("%1").arg(round % 10));
        find->find();
        duplicates->setChecked(true);
        const bool a = settle();
        duplicates->setChecked(false);
        const bool b = settle();
        text->setText(QString());
        find->find();
        if (!a || !b || !settle())
            return 2;
        if (round == 1)
            afterFirst = bench::residentKiB();
    }
    std::printf("%lld %lld\n", afterFirst, bench::residentKiB());
    return 0;
}

// Searches through the FIND window in a child process of its own, as the user waits for them:
// from the search's start (FIND, a box ticked) until its first rows are in the table and painted,
// and until the whole result and its count are in and painted, beside a plain page-aligned read
// of the same file right after, in the same process. With `duplicates`, DUPLICATES ticked; else
// each of the queries. Prints one line a row: its name, the medians of the iterations' ratios
// (first rows, then the whole), the median times in milliseconds (first rows, whole, read) and
// the hits.
int searchChild(const QString& folder, bool duplicates)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "zorval_bench_find";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QDir::setCurrent(folder);
    AppContext context;
    context.start();
    FindWindow* find = context.find();
    auto* text = find->findChild<QLineEdit*>(QStringLiteral("find_text"));
    auto* box = find->findChild<QCheckBox*>(QStringLiteral("find_duplicates"));
    auto* count = find->findChild<QWidget*>(QStringLiteral("find_count"));
    QTableView* table = find->table();
    if (!text || !box || !count)
        return 3;
    const QString path = context.run.data_handle.path();
    const int fd = openForReading(path);
    bench::AlignedBuffer buffer(bench::PlainChunk);
    const long long length = bench::plainRead(fd, buffer);
    // The paints as they come: the table's first with the search's first rows in, the count
    // line's first with the whole count in, each timed once it is done.
    struct PaintWatch : QObject {
        std::function<bool()> ready; // whether a paint now shows what is waited for
        double at = 0;               // when that paint was done; 0: not yet
        bool inside = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Paint || inside || at > 0 || !ready())
                return false;
            inside = true;
            QCoreApplication::sendEvent(watched, event);
            inside = false;
            at = bench::now();
            return true;
        }
    };
    PaintWatch rowsPainted, countPainted;
    rowsPainted.ready = [find] { return !find->firstRowsPending(); };
    countPainted.ready = [find] { return !find->searchPending(); };
    table->viewport()->installEventFilter(&rowsPainted);
    count->installEventFilter(&countPainted);
    // Until the search is over and painted; `first` and `whole` are set to when its first rows
    // and its whole count were painted. A table or count line that shows what it showed before
    // is not painted again: it is painted then, so the time counts the paint.
    const auto settle = [&](double* first, double* whole) {
        rowsPainted.at = countPainted.at = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer wake; // so that the wait ends even if nothing else happens
        wake.start(5);
        while ((find->searchPending() || countPainted.at == 0) && clock.elapsed() < 60'000) {
            // Waiting as the window's own event loop waits, without turning a processor of its
            // own: on a machine of one processor a spinning wait takes half of it from the search.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (!find->searchPending() && countPainted.at == 0) {
                QCoreApplication::processEvents();
                if (rowsPainted.at == 0)
                    table->viewport()->repaint();
                if (countPainted.at == 0)
                    count->repaint();
            }
        }
        if (first)
            *first =
                rowsPainted.at > 0 ? std::min(rowsPainted.at, countPainted.at) : countPainted.at;
        if (whole)
            *whole = countPainted.at;
        return !find->searchPending();
    };
    find->find();
    if (!settle(nullptr, nullptr))
        return 2;
    struct Row {
        const char* name;
        QString query;
    };
    const std::vector<Row> rows =
        duplicates ? std::vector<Row>{{"FindWindow/duplicates/1000000", QString()}}
                   : std::vector<Row>{
                         {"FindWindow/every_entry/1000000", QStringLiteral("example")},
                         {"FindWindow/few/1000000", QStringLiteral("012345")},
                         {"FindWindow/none/1000000", QStringLiteral("zqzq")},
                         {"FindWindow/common_first_character/1000000", QStringLiteral("eqq")},
                     };
    // DUPLICATES is timed until the first paint of both the table and the count line after its
    // groups are in, as the window paints them by itself (not a paint of its own on top).
    struct DuplicatesWatch : QObject {
        FindWindow* window = nullptr;
        QObject* table = nullptr;
        QObject* count = nullptr;
        bool tablePainted = false;
        bool countPainted = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !window->searchPending()) {
                tablePainted = tablePainted || watched == table;
                countPainted = countPainted || watched == count;
            }
            return false;
        }
    } watch;
    QWidget* countLine = count;
    watch.window = find;
    watch.table = table->viewport();
    watch.count = countLine;
    const auto painted = [&] {
        QElapsedTimer clock;
        clock.start();
        QTimer wake; // so that the wait ends even if nothing else happens
        wake.start(50);
        // Waiting as the window's own event loop waits, without turning a processor of its own.
        while (!(watch.tablePainted && watch.countPainted && !find->searchPending()) &&
               clock.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return watch.tablePainted && watch.countPainted;
    };
    constexpr int Iterations = 7;
    for (const Row& row : rows) {
        std::vector<double> firstRatios, ratios, firsts, commands, limits;
        int hits = 0;
        for (int i = 0; i < Iterations; ++i) {
            double t0 = 0;
            if (duplicates) {
                box->setChecked(false);
                if (!settle(nullptr, nullptr))
                    return 2;
                table->viewport()->installEventFilter(&watch);
                countLine->installEventFilter(&watch);
                watch.tablePainted = watch.countPainted = false;
                t0 = bench::now();
                box->setChecked(true);
                if (!painted())
                    return 2;
                table->viewport()->removeEventFilter(&watch);
                countLine->removeEventFilter(&watch);
            } else {
                text->setText(row.query);
                t0 = bench::now();
                find->find();
            }
            double tFirst = 0;
            double t1 = 0;
            if (duplicates)
                tFirst = t1 = bench::now();
            else if (!settle(&tFirst, &t1))
                return 2;
            const double tRead = bench::now();
            if (bench::plainRead(fd, buffer) != length)
                return 4;
            const double t2 = bench::now() - tRead + t1;
            hits = find->model()->rowCount();
            firstRatios.push_back((tFirst - t0) / (t2 - t1));
            ratios.push_back((t1 - t0) / (t2 - t1));
            firsts.push_back(tFirst - t0);
            commands.push_back(t1 - t0);
            limits.push_back(t2 - t1);
        }
        std::printf("%s %.3f %.3f %.3f %.3f %.3f %d\n", row.name, median(firstRatios),
                    median(ratios), 1000 * median(firsts), 1000 * median(commands),
                    1000 * median(limits), hits);
    }
    ::close(fd);
    return 0;
}

// What the machine's memory allows a search that reads every byte: FIND's lanes reading a buffer
// of the file's length already in memory (no file, no page faults, only 64-bit loads), against
// the plain read of the same file, alternated, medians of five. No goal: it tells how near a
// search's figure is to what it cannot go below here.
void memoryLimit(const QString& path)
{
    const int fd = openForReading(path);
    bench::AlignedBuffer buffer(bench::PlainChunk);
    const long long length = bench::plainRead(fd, buffer);
    if (length <= 0)
        die(QStringLiteral("cannot read %1").arg(path));
    std::vector<std::uint64_t> words(std::size_t(length) / 8);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = i; // every page in memory before the timing
    const int lanes = SlotBlocks::lanesFor(Total, 0, SlotBlocks::MostLanes);
    std::vector<std::uint64_t> sums(std::size_t(lanes) * 8);
    std::vector<double> memory, plain, ratios;
    for (int round = 0; round < 5; ++round) {
        const double t0 = bench::now();
        std::vector<std::thread> threads;
        const std::size_t part = words.size() / std::size_t(lanes);
        for (int lane = 0; lane < lanes; ++lane) {
            threads.emplace_back([&, lane] {
                const std::uint64_t* w = words.data() + std::size_t(lane) * part;
                const std::size_t n =
                    lane + 1 == lanes ? words.size() - std::size_t(lane) * part : part;
                std::uint64_t a = 0, b = 0, c = 0, d = 0;
                std::size_t i = 0;
                for (; i + 4 <= n; i += 4) {
                    a |= w[i];
                    b |= w[i + 1];
                    c |= w[i + 2];
                    d |= w[i + 3];
                }
                for (; i < n; ++i)
                    a |= w[i];
                sums[std::size_t(lane) * 8] = a | b | c | d; // a cache line a lane
            });
        }
        for (std::thread& t : threads)
            t.join();
        const double t1 = bench::now();
        if (bench::plainRead(fd, buffer) != length)
            die(QStringLiteral("cannot read %1").arg(path));
        const double t2 = bench::now();
        memory.push_back(t1 - t0);
        plain.push_back(t2 - t1);
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    ::close(fd);
    benchmark::DoNotOptimize(sums.data());
    char name[64];
    std::snprintf(name, sizeof name, "memory read on %d lane%s (no file)", lanes,
                  lanes == 1 ? "" : "s");
    std::printf("%-44s %6s %6.3f %7s %9s %6.1f ms %6.1f ms (no search reading every byte "
                "goes below)\n",
                name, "", median(ratios), "", "", 1000 * median(memory), 1000 * median(plain));
}

// The searches through the window: the first rows within half the read, the whole within the
// read (DUPLICATES: its whole within 1.2 times the read).
bool windowSearches(const char* self)
{
    bool met = true;
    std::printf("\n%-44s %6s %6s %6s %9s %9s %9s\n", "through the window", "first", "whole", "goal",
                "first", "whole", "read");
    for (const bool duplicates : {false, true}) {
        const QString folder = workspace->filePath(duplicates ? QStringLiteral("search-duplicates")
                                                              : QStringLiteral("search"));
        const QString data =
            duplicates ? duplicatesFile() : workspace->dataFile(bench::Kind::Live, Total);
        if (!prepareFolder(folder, data))
            die(QStringLiteral("cannot prepare %1").arg(folder));
        QProcess child;
        child.start(QString::fromLocal8Bit(self),
                    {QStringLiteral("--search-child"), folder,
                     duplicates ? QStringLiteral("duplicates") : QStringLiteral("find")});
        if (!child.waitForFinished(300'000) || child.exitCode() != 0)
            die(QStringLiteral("the window's searches failed (%1): %2")
                    .arg(child.exitCode())
                    .arg(QString::fromLocal8Bit(child.readAllStandardError())));
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 7)
                die(QStringLiteral("the window's searches printed no figures"));
            const double first = f[1].toDouble();
            const double whole = f[2].toDouble();
            // On one processor a search's whole is within 1.3 times the read, its first rows
            // having no goal of their own (they come as the one thread's scan reaches them), and
            // DUPLICATES has none: its goal is for more processors.
            const bool one = SlotBlocks::processorsAllowed() == 1;
            const double firstGoal = duplicates || one ? 0 : 0.5;
            const double goal = duplicates ? (one ? 0 : 1.2) : (one ? 1.3 : 1.0);
            const bool ok = (goal == 0 || whole <= goal) && (firstGoal == 0 || first <= firstGoal);
            met = met && ok;
            char goals[16];
            if (firstGoal > 0)
                std::snprintf(goals, sizeof goals, "%.1f/%.1f", firstGoal, goal);
            else if (goal > 0)
                std::snprintf(goals, sizeof goals, "-/%.1f", goal);
            else
                std::snprintf(goals, sizeof goals, "-/-");
            std::printf("%-44s %6.3f %6.3f %7s %6.1f ms %6.1f ms %6.1f ms (%d rows)%s\n",
                        f[0].constData(), first, whole, goals, f[3].toDouble(), f[4].toDouble(),
                        f[5].toDouble(), f[6].toInt(), ok ? "" : "   MISSED");
        }
    }
    memoryLimit(workspace->dataFile(bench::Kind::Live, Total));
    return met;
}

// The goal of memory coming back: after ten rounds of FIND and DUPLICATES on 1,000,000 slots,
// resident memory within 8 MiB of after the first.
bool memoryRounds(const char* self)
{
    const QString folder = workspace->filePath(QStringLiteral("rounds"));
    if (!prepareFolder(folder, workspace->dataFile(bench::Kind::Live, Total)))
        die(QStringLiteral("cannot prepare %1").arg(folder));
    QProcess child;
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--rounds-child"), folder});
    if (!child.waitForFinished(300'000) || child.exitCode() != 0)
        die(QStringLiteral("the rounds run failed: %1")
                .arg(QString::fromLocal8Bit(child.readAllStandardError())));
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2)
        die(QStringLiteral("the rounds run printed no figures"));
    const double first = figures[0].toDouble() / 1024;
    const double last = figures[1].toDouble() / 1024;
    const bool ok = last - first <= 8;
    std::printf("%-40s %8.2f MiB goal <= 8 MiB%s  (after round 1 %.1f MiB, after round 10 %.1f "
                "MiB)\n",
                "FindWindow/memory_after_10_rounds", last - first, ok ? "" : "   MISSED", first,
                last);
    return ok;
}

bool prepareFolder(const QString& folder, const QString& data)
{
    QDir().mkpath(folder);
    EnvTable table = EnvTable::initial();
    table.data_path[0] = data;
    ItemEntry entry;
    entry.title = QStringLiteral("Benchmark sites");
    for (int k = 0; k < 24; ++k)
        entry.names[std::size_t(k)] = QStringLiteral("Category %1").arg(k + 1);
    StoreError error;
    return writeEnvFile(folder + QLatin1Char('/') + env_file_name, 1, table, &error) &&
           writeItemFile(folder + QLatin1Char('/') + table.item_name[0], entry, &error);
}

// The goals of the window: first rows within 100 ms on 1,000,000 slots, and peak memory within
// 20 MiB of the same run on an empty file.
bool windowRows(const char* self)
{
    const QString empty = workspace->filePath(QStringLiteral("empty.dat"));
    QFile(empty).open(QIODevice::WriteOnly);
    struct Run {
        double ms = 0;
        long long peakKiB = 0;
        int rows = 0;
    };
    const auto run = [&](const QString& data, Run* out) {
        const QString folder = workspace->filePath(QStringLiteral("window%1").arg(data.size()));
        if (!prepareFolder(folder, data))
            die(QStringLiteral("cannot prepare %1").arg(folder));
        QProcess child;
        child.start(QString::fromLocal8Bit(self), {QStringLiteral("--window-child"), folder});
        if (!child.waitForFinished(60'000) || child.exitCode() != 0)
            die(QStringLiteral("the window run failed: %1")
                    .arg(QString::fromLocal8Bit(child.readAllStandardError())));
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3)
            die(QStringLiteral("the window run printed no figures"));
        *out = {figures[0].toDouble(), figures[1].toLongLong(), figures[2].toInt()};
    };
    Run none;
    Run full;
    run(empty, &none);
    run(workspace->dataFile(bench::Kind::Live, Total), &full);
    if (full.rows != Total)
        die(QStringLiteral("the window listed %1 rows").arg(full.rows));
    const double growthMiB = double(full.peakKiB - none.peakKiB) / 1024;
    const bool fast = full.ms <= 100;
    const bool small = growthMiB <= 20;
    std::printf("\n%-40s %8.1f ms  goal <= 100 ms%s\n", "FindWindow/first_rows/1000000", full.ms,
                fast ? "" : "   MISSED");
    std::printf("%-40s %8.2f MiB goal <= 20 MiB%s  (peak %lld KiB, empty file %lld KiB)\n",
                "FindWindow/peak_growth/1000000", growthMiB, small ? "" : "   MISSED", full.peakKiB,
                none.peakKiB);
    return fast && small;
}

bool printSummary()
{
    std::printf("\nmedians over every iteration\n");
    std::printf("%-40s %8s %6s %12s %12s %6s  %s\n", "benchmark", "ratio", "goal", "command",
                "limit", "runs", "limit is");
    int missed = 0;
    for (const Outcome& o : outcomes) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < o.commandSeconds.size(); ++i)
            ratios.push_back(o.commandSeconds[i] / o.limitSeconds[i]);
        const double ratio = median(ratios);
        const bool ok = o.goal == 0 || ratio <= o.goal;
        missed += ok ? 0 : 1;
        char goal[16] = "-";
        if (o.goal > 0)
            std::snprintf(goal, sizeof goal, "%.1f", o.goal);
        std::printf("%-40s %8.3f %6s %9.3f ms %9.3f ms %6zu  read (%s)%s\n", o.name.c_str(), ratio,
                    goal, 1000 * median(o.commandSeconds), 1000 * median(o.limitSeconds),
                    ratios.size(), o.note.c_str(), ok ? "" : "   MISSED");
    }
    std::printf(missed ? "\n%d goal(s) missed\n" : "\nevery goal met\n", missed);
    return missed == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--window-child")
        return windowChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--search-child")
        return searchChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "duplicates");
    if (argc == 3 && QByteArray(argv[1]) == "--rounds-child")
        return roundsChild(QString::fromLocal8Bit(argv[2]), 10);

    bench::Workspace space;
    if (!space.isValid())
        die(QStringLiteral("cannot make a temporary folder"));
    workspace = &space;

    const auto add = [](const char* name, std::function<void(benchmark::State&)> body) {
        auto* b = benchmark::RegisterBenchmark(name, std::move(body));
        b->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    // "qt" is in no generated slot: every candidate byte is looked at, and none is a hit.
    add("Find/ascii/1000000", [](benchmark::State& s) {
        findBench(s, "Find/ascii/1000000", bench::Kind::Live, QStringLiteral("qt"), 0, 1.5);
    });
    // Reported only: eleven slots hold it (0000123, 0001230 to 0001239), and its first character
    // is in every field of every slot, so each of those is looked at.
    add("Find/ascii_common_start/1000000", [](benchmark::State& s) {
        findBench(s, "Find/ascii_common_start/1000000", bench::Kind::Live, QStringLiteral("000123"),
                  11, 0);
    });
    add("Find/japanese/1000000", [](benchmark::State& s) {
        findBench(s, "Find/japanese/1000000", bench::Kind::JapaneseNames,
                  QStringLiteral("ニュース"), 0, 2);
    });
    // Half-width katakana against the full-width name every slot holds: a million hits, each
    // folded.
    add("Find/folding/1000000", [](benchmark::State& s) {
        findBench(s, "Find/folding/1000000", bench::Kind::JapaneseNames, QStringLiteral("ｻﾝﾌﾟﾙ"),
                  std::size_t(Total), 3);
    });

    add("Find/folding/1000000/one_thread", [](benchmark::State& s) {
        findBench(s, "Find/folding/1000000/one_thread", bench::Kind::JapaneseNames,
                  QStringLiteral("ｻﾝﾌﾟﾙ"), std::size_t(Total), 0, 1);
    });

    add("Duplicates/1000000",
        [](benchmark::State& s) { duplicatesBench(s, "Duplicates/1000000", 3, 0); });
    add("Duplicates/1000000/one_thread",
        [](benchmark::State& s) { duplicatesBench(s, "Duplicates/1000000/one_thread", 0, 1); });

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool met = printSummary();
    met = windowRows(argv[0]) && met;
    met = memoryRounds(argv[0]) && met;
    met = windowSearches(argv[0]) && met;
    space.dropDataFiles();
    QFile::remove(space.filePath(QStringLiteral("duplicates.dat")));
    return met ? 0 : 1;
}
