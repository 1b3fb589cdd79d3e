#include "app/app_context.h"
#include "bench/bench_support.h"
#include "bench/paired_rows.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "store/backup.h"
#include "store/data_file.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "store/journal.h"
#include "store/run_state.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The safety net's costs beside the machine's own limits, measured in the same run over the same
// files: a slot write with its journal record beside a bare pwrite + fdatasync of one slot; the
// first write of a day on a 1,000,000-slot file beside the same write on a day already backed up,
// and the day's backup it starts, until finished, beside a bare copy_file_range of the file,
// flushed, plus one synced slot write; and the start of the program (START
// until main is shown, on the offscreen platform) with a journal of 10^9 bytes of padding or of
// damage beside the same start with no journal. As in the other benchmarks, each
// iteration gives one ratio (both sides meet the same state of the machine) and the figure that
// counts is their median, so that a burst of other programs' writes during one iteration cannot
// fail the gate; the ratio of the total times is printed beside it.

namespace {

using bench::die;
using bench::median;

bench::Workspace* workspace = nullptr;

bench::PairedRows rows;

// The data file opened as the program opens it, the safety net with it.
void openRun(RunState& run, const QString& path)
{
    QString message;
    run.data_file = path;
    if (run.data_handle.open(path, bench::into(&message)) != DataFile::OpenResult::Opened)
        die(message);
    run.rec_count = run.data_handle.slotCount();
    QList<StoreError> warnings;
    run.safety.open(run.data_handle, SafetyLimits{}, &warnings);
    if (!warnings.isEmpty())
        die(messages::text(warnings.first()));
}

void bareSlotWrite(int fd, const QByteArray& bytes, int n)
{
    if (::pwrite(fd, bytes.constData(), slot::Size, off_t(n - 1) * slot::Size) != slot::Size ||
        ::fdatasync(fd) != 0)
        die(QStringLiteral("bare slot write failed"));
}

// A slot write with its journal record; the day's backup is made before the timing starts.
void journaledWrite(benchmark::State& state)
{
    const int total = 10'000;
    const QString folder = workspace->filePath(QStringLiteral("journaled"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/sites.dat");
    QFile::remove(path);
    if (!QFile::copy(workspace->dataFile(bench::Kind::Live, total), path))
        die(QStringLiteral("cannot copy the data file"));
    backup::setToday([] { return QDate(2026, 12, 20); });
    RunState run;
    openRun(run, path);
    const int n = total / 2;
    SiteRecord record;
    QString message;
    if (!run.data_handle.read(n, &record, bench::into(&message)))
        die(message);
    if (const auto failed = writeSlot(run, n, record))
        die(messages::text(*failed));
    const QByteArray bytes = slot::encode(record);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    rows.timePair(
        state,
        [&] {
            if (const auto failed = writeSlot(run, n, record))
                die(messages::text(*failed));
        },
        [&] { bareSlotWrite(fd, bytes, n); }, 2.5, "pwrite+fdatasync");
    ::close(fd);
}

// Copies `from` to a new file `to` with copy_file_range; with `flush`, fsync'd.
void bareCopy(const QString& from, const QString& to, bool flush)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat st {};
    if (in < 0 || out < 0 || ::fstat(in, &st) != 0)
        die(QStringLiteral("cannot open the copy"));
    qint64 left = qint64(st.st_size);
    while (left > 0) {
        const ssize_t got = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (got <= 0)
            die(QStringLiteral("copy_file_range failed"));
        left -= got;
    }
    if (flush && ::fsync(out) != 0)
        die(QStringLiteral("fsync failed"));
    ::close(in);
    ::close(out);
}

// The first write of a day on 1,000,000 slots: each iteration is a new day, so each makes the
// day's backup. Two figures: the write as the user waits for it, beside a journaled slot write on
// a day already backed up (the same write, the same run, once the copy is done, after the same
// quiet moment); and the time until the day's backup is finished (flushed and renamed into place),
// beside a bare copy_file_range of the file flushed plus one synced slot write.
void firstWriteOfDay(benchmark::State& state)
{
    const int total = 1'000'000;
    const QString path = workspace->dataFile(bench::Kind::Live, total);
    const QString folder = backup::folderFor(path);
    const QString bareTarget = workspace->filePath(QStringLiteral("bare-copy"));
    static int day = 0;
    backup::setToday([] { return QDate(2027, 1, 1).addDays(day); });
    // The program runs in the folder of env.dat, beside its item entry file: both are backed up
    // with the data file.
    const QString home = workspace->filePath(QStringLiteral("first-write-home"));
    QDir().mkpath(home);
    EnvTable table = EnvTable::initial();
    table.data_path[0] = path;
    StoreError error;
    if (!writeEnvFile(home + QLatin1Char('/') + env_file_name, 1, table, &error))
        die(messages::text(error));
    ItemEntry entry;
    entry.title = QStringLiteral("Benchmark sites");
    if (!writeItemFile(home + QLatin1Char('/') + table.item_name[0], entry, &error))
        die(messages::text(error));
    const QString before = QDir::currentPath();
    QDir::setCurrent(home);
    RunState run;
    openRun(run, path);
    run.item_file = table.item_name[0];
    const int n = total / 2;
    SiteRecord record;
    QString message;
    if (!run.data_handle.read(n, &record, bench::into(&message)))
        die(message);
    const QByteArray bytes = slot::encode(record);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    // Every side starts with the disk quiet: what was written and removed before (the last
    // iteration's copies of 384 MB) flushed and discarded, a moment left for the device.
    const auto settle = [] {
        ::sync();
        ::usleep(100'000);
        ::sync();
    };
    const auto fresh = [&] {
        // Each side writes a new file into an empty folder, as a backup folder is kept from day
        // to day.
        QDir backups(folder);
        for (const QString& name : backups.entryList(QDir::Files | QDir::Hidden))
            backups.remove(name);
        QDir().mkpath(folder);
        QFile::remove(bareTarget);
        settle();
    };
    const auto write = [&] {
        if (const auto failed = writeSlot(run, n, record))
            die(messages::text(*failed));
    };
    std::vector<double> writeRatios;
    std::vector<double> backupRatios;
    double firstTotal = 0, journaledTotal = 0, backupTotal = 0, copyTotal = 0;
    for (auto _ : state) {
        ++day;
        fresh();
        const double t0 = bench::now();
        write();
        const double t1 = bench::now();
        QString warning;
        run.safety.finishBackup(bench::into(&warning));
        const double t2 = bench::now();
        if (!warning.isEmpty())
            die(warning);
        // The write it is measured against, in the same state of the disk as the first: after a
        // quiet moment (the first flush after one costs more than the next few).
        settle();
        const double w0 = bench::now();
        write();
        const double journaledWrite = bench::now() - w0;
        fresh();
        const double t4 = bench::now();
        bareCopy(path, bareTarget, true);
        bareSlotWrite(fd, bytes, n);
        const double t5 = bench::now();
        state.SetIterationTime(t1 - t0);
        firstTotal += t1 - t0;
        journaledTotal += journaledWrite;
        backupTotal += t2 - t0;
        copyTotal += t5 - t4;
        writeRatios.push_back((t1 - t0) / journaledWrite);
        backupRatios.push_back((t2 - t0) / (t5 - t4));
    }
    const double iterations = double(state.iterations());
    state.counters["ratio"] = median(writeRatios);
    state.counters["backup_ratio"] = median(backupRatios);
    rows.outcomes.push_back({rows.running, firstTotal / iterations, journaledTotal / iterations,
                             median(writeRatios), 1.3, "journaled slot write, backup made"});
    rows.outcomes.push_back({rows.running + " backup finished", backupTotal / iterations,
                             copyTotal / iterations, median(backupRatios), 1.5,
                             "copy_file_range+fsync+slot write"});
    ::close(fd);
    QDir(folder).removeRecursively();
    QFile::remove(bareTarget);
    QFile::remove(path + QStringLiteral(".journal"));
    QDir::setCurrent(before);
}

// A journal of 10^9 bytes in place of the data file's: sparse zeros (padding) or, for `damage`,
// the same with its last 16 MiB random bytes among which lie a few whole records; either way
// the newest records, the ones a start reads, are at its end.
void hugeJournal(const QString& path, bool damage)
{
    constexpr qint64 Size = 1'000'000'000;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(Size))
        die(QStringLiteral("cannot make the journal"));
    journal::Record record;
    record.slot = 1;
    record.before = QByteArray(slot::Size, ' ');
    record.after = QByteArray(slot::Size, ' ');
    const QByteArray one = journal::encode(record);
    if (damage) {
        QByteArray noise(16 << 20, Qt::Uninitialized);
        QRandomGenerator generator(23);
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        for (qsizetype at = 4096; at + one.size() < noise.size(); at += 1 << 20)
            noise.replace(at, one.size(), one);
        if (!file.seek(Size - noise.size()) || file.write(noise) != noise.size())
            die(QStringLiteral("cannot write the journal"));
    }
    // The newest record: what slot 1 holds.
    if (!file.seek(Size - one.size()) || file.write(one) != one.size())
        die(QStringLiteral("cannot write the journal"));
}

// START until main is shown, in a folder of its own with env.dat, the item entry file and a data
// file of 1,000 slots; `journal` makes (untimed) what lies beside the data file before each start.
void startUpWithJournal(benchmark::State& state, int journal)
{
    const QString folder = workspace->filePath(QStringLiteral("start"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/sites.dat");
    QFile::remove(path);
    if (!QFile::copy(workspace->dataFile(bench::Kind::Live, 1000), path))
        die(QStringLiteral("cannot copy the data file"));
    // Slot 1 as the journal's newest record leaves it: nothing to repair at the start.
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) ||
            file.write(QByteArray(slot::Size, ' ')) != slot::Size)
            die(QStringLiteral("cannot write the data file"));
    }
    EnvTable table = EnvTable::initial();
    table.data_path[0] = path;
    StoreError error;
    if (!writeEnvFile(folder + QLatin1Char('/') + env_file_name, 1, table, &error))
        die(messages::text(error));
    ItemEntry entry;
    entry.title = QStringLiteral("Benchmark sites");
    if (!writeItemFile(folder + QLatin1Char('/') + table.item_name[0], entry, &error))
        die(messages::text(error));
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder);
    const QString journalPath = Journal::pathFor(path);
    // Timed from START until main's first paint; main and its warnings go after, untimed.
    struct FirstPaint : QObject {
        bool painted = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window()->objectName() == QLatin1String("main"))
                painted = true;
            return false;
        }
    };
    std::unique_ptr<AppContext> context;
    const auto start = [&] {
        FirstPaint watch;
        qApp->installEventFilter(&watch);
        context = std::make_unique<AppContext>();
        context->start();
        QElapsedTimer waited;
        waited.start();
        while (!watch.painted && waited.elapsed() < 10'000)
            QCoreApplication::processEvents();
        qApp->removeEventFilter(&watch);
        if (!watch.painted)
            die(QStringLiteral("main was not shown"));
    };
    const auto end = [&] {
        context->quit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        context.reset();
        QCoreApplication::processEvents();
    };
    // The first starts warm up (fonts, styles); the row times each side after its preparation.
    for (auto _ : state) {
        start();
        state.SetIterationTime(0.001);
        end();
    }
    double commandTotal = 0;
    double limitTotal = 0;
    std::vector<double> ratios;
    for (int i = 0; i < 5; ++i) {
        hugeJournal(journalPath, journal == 2);
        ::sync();
        const double t0 = bench::now();
        start();
        const double t1 = bench::now();
        end();
        QFile::remove(journalPath);
        ::sync();
        const double t2 = bench::now();
        start();
        const double t3 = bench::now();
        end();
        QFile::remove(journalPath);
        commandTotal += t1 - t0;
        limitTotal += t3 - t2;
        ratios.push_back((t1 - t0) / (t3 - t2));
    }
    rows.outcomes.push_back({rows.running, commandTotal / 5, limitTotal / 5, median(ratios), 1.5,
                             "start with no journal"});
    QDir::setCurrent(before);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Workspace space;
    if (!space.isValid())
        die(QStringLiteral("cannot make a temporary folder"));
    workspace = &space;
    const auto add = [](const char* name, std::function<void(benchmark::State&)> body,
                        int iterations) {
        auto* b = benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
            rows.running = name;
            body(state);
        });
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    add("SlotWrite/journaled", journaledWrite, 200);
    add(
        "StartUp/journal_1e9_padding", [](benchmark::State& s) { startUpWithJournal(s, 1); }, 3);
    add(
        "StartUp/journal_1e9_damage", [](benchmark::State& s) { startUpWithJournal(s, 2); }, 3);
    add("FirstWriteOfDay/1000000", firstWriteOfDay, 9);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return rows.printSummary(40) ? 0 : 1;
}
