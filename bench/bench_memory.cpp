/*
 * Measures how much the peak memory of a load, a scan and a bookmark export grows with the number
 * of slots. The parent prepares a folder for each size, starts this executable again with --child
 * on it and reads back one line of three numbers: the slot count, the peak after start-up and the
 * peak at the end. The final peaks are subtracted, so what both runs cost alike drops out. The
 * exit code is 0 within the goal, 1 above it and 2 when a step failed.
 */
#include "bench/bench_support.h"
#include "store/bookmark_writer.h"
#include "store/env_file.h"
#include "store/env_ops.h"
#include "store/item_file.h"
#include "store/run_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>

// Peak resident memory of the store's whole sequence (start-up's load, a full scan, a GENERATE),
// each run in a fresh process: once over an empty data file and once over 1,000,000 slots. The
// difference is what the list itself costs in memory, page cache aside.

namespace {

constexpr int BigFile = 1'000'000;
constexpr long long GoalKiB = 10 * 1024;

// The child: run the sequence in `folder` (which holds env.dat) and print VmHWM in KiB.
int runSequence(const QString& folder)
{
    // BookMark.htm is a relative name and load_env_file is given no path, so the folder has to be
    // current before either is used.
    QDir::setCurrent(folder);
    RunState run;
    EnvTable table = EnvTable::initial();
    ItemEntry items;
    StoreError error;
    // The order matters: run.item_file is looked at only after load_env_file has had the chance to
    // fill it.
    if (!load_env_file(run, table, &error) || !readItemFile(run.item_file, &items, &error)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(error.path));
        return 2;
    }
    QString message;
    if (run.data_handle.open(run.data_file, bench::into(&message)) !=
        DataFile::OpenResult::Opened) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 2;
    }
    run.rec_count = run.data_handle.slotCount();
    // A process's peak never falls, so the reading printed at the end includes this one and cannot
    // be lower.
    const long long afterStartUp = bench::peakResidentKiB();
    if (run.data_handle.scan(1, run.rec_count, DataFile::Match::Deleted, nullptr,
                             bench::into(&message)) != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 2;
    }
    if (!bookmark::writeFile(QStringLiteral("BookMark.htm"), items.title, run.data_handle,
                             run.rec_count, &error)) {
        std::fprintf(stderr, "cannot write BookMark.htm\n");
        return 2;
    }
    std::printf("%d %lld %lld\n", run.rec_count, afterStartUp, bench::peakResidentKiB());
    return 0;
}

bool prepare(const QString& folder, int total)
{
    QDir().mkpath(folder);
    const QString data = folder + QStringLiteral("/data.dat");
    if (!bench::writeDataFile(data, bench::Kind::JapaneseNames, total))
        return false;
    EnvTable table = EnvTable::initial();
    table.data_path[0] = data;
    ItemEntry entry;
    entry.title = QStringLiteral("Benchmark sites");
    StoreError error;
    return writeEnvFile(folder + QLatin1Char('/') + env_file_name, 1, table, &error) &&
           writeItemFile(folder + QLatin1Char('/') + table.item_name[0], entry, &error);
}

} // namespace

int main(int argc, char** argv)
{
    // The child branches off before a QCoreApplication exists, so the sequence is measured without
    // one.
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return runSequence(QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    bench::Workspace space;
    long long peak[2] = {0, 0};
    const int totals[2] = {0, BigFile};
    for (int i = 0; i < 2; ++i) {
        const QString folder = space.filePath(QStringLiteral("run%1").arg(i));
        if (!prepare(folder, totals[i])) {
            std::fprintf(stderr, "cannot prepare %s\n", qPrintable(folder));
            return 2;
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), folder});
        // The -1 waits without a time limit, however long the child needs for the big file.
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "the sequence failed: %s\n",
                         child.readAllStandardError().constData());
            return 2;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3)
            return 2;
        peak[i] = figures[2].toLongLong();
        std::printf("%-9d slots: peak resident %7lld KiB after start-up, %7lld KiB after a full "
                    "scan and a GENERATE\n",
                    figures[0].toInt(), figures[1].toLongLong(), peak[i]);
        QFile::remove(folder + QStringLiteral("/data.dat"));
    }
    // Peaks of 60,000 and 68,000 KiB, for example, give a growth of 8,000 KiB, printed as 7.81 MiB
    // and within the 10,240 KiB allowed.
    const long long growth = peak[1] - peak[0];
    std::printf("\n%-40s %8.2f MiB  goal <= %.0f MiB%s\n", "Memory/peak_growth/1000000",
                double(growth) / 1024, double(GoalKiB) / 1024,
                growth <= GoalKiB ? "" : "   MISSED");
    return growth <= GoalKiB ? 0 : 1;
}
