// MERGE of two 1,000,000-slot copies of a list, each changed in 1,000 slots through the
// program's own journaled writes (50 of them the same slots on both sides), beside the limit of
// reading both files whole in the same iteration. The merge is timed from reading the copies to
// the merged list on the disk; each iteration's merge is taken back by RECORD UNDO (not timed).

#include "bench_support.h"
#include "commands/merge.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "commands/undo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Slots = 1'000'000;

QByteArray entry(const QByteArray& tag)
{
    QByteArray bytes(384, ' ');
    bytes.replace(0, 24, QByteArray(24, '.'));
    const QByteArray address = "http://" + tag + ".example/";
    bytes.replace(24, address.size(), address);
    bytes.replace(144, tag.size(), tag);
    return bytes;
}

void open(RunState& run, const QString& path)
{
    QString message;
    run.data_file = path;
    if (run.data_handle.open(path, bench::into(&message)) != DataFile::OpenResult::Opened)
        bench::die(message);
    run.rec_count = run.data_handle.slotCount();
    // A journal that keeps every iteration's merge and its undo, so that each iteration finds
    // the same history.
    QList<StoreError> warnings;
    run.safety.open(run.data_handle, SafetyLimits{7, 10'000}, &warnings);
}

// Stops the whole benchmark when a write fails, since a missing change would alter what there is
// to merge.
void put(RunState& run, int n, const QByteArray& bytes)
{
    if (const auto failed = writeSlotBytes(run, n, bytes, journal::Kind::Write))
        bench::die(messages::text(*failed));
}

void Merge(benchmark::State& state)
{
    bench::Workspace space;
    QDir(space.folder()).mkpath(QStringLiteral("here"));
    QDir(space.folder()).mkpath(QStringLiteral("there"));
    const QString here = space.filePath(QStringLiteral("here/sites.dat"));
    const QString there = space.filePath(QStringLiteral("there/sites.dat"));
    // The second file is a byte copy of the first, so the two differ later only by the changes
    // made below.
    if (!bench::writeDataFile(here, bench::Kind::Live, Slots) || !QFile::copy(here, there))
        bench::die(QStringLiteral("cannot write the data files"));

    // 1,000 changes on each side: 700 updates, 200 deletes, 50 appends, 50 slots both changed.
    RunState other;
    open(other, there);
    for (int k = 0; k < 1000; ++k) {
        // Updates and deletes land on slots 500,000 to 587,203, every 97th, clear of the slots the
        // other side changes alone. The slots changed on both sides are 100,900 to 100,949; the
        // last 50 values of k append and do not use n.
        const int n = k < 950 ? 500'000 + k * 97 : 0;
        if (k < 700)
            put(other, n, entry("theirs" + QByteArray::number(k)));
        else if (k < 900)
            put(other, n, QByteArray(24, '?') + entry("gone").mid(24));
        else if (k < 950)
            put(other, 100'000 + k, entry("theirs-both" + QByteArray::number(k)));
        else
            put(other, other.data_handle.slotCount() + 1,
                entry("theirs-new" + QByteArray::number(k)));
    }
    // Journal and data file are closed before both are copied as the conflict copies further down.
    other.safety.close();
    other.data_handle.close();

    RunState run;
    open(run, here);
    // The stride of 431 runs from slot 1 to 387,470 and steps over the shared range, from 100,855
    // straight to 101,286. That keeps the number of slots changed on both sides at exactly 50.
    for (int k = 0; k < 1000; ++k) {
        if (k < 700)
            put(run, 1 + k * 431, entry("ours" + QByteArray::number(k)));
        else if (k < 900)
            put(run, 1 + k * 431, QByteArray(24, '?') + entry("gone").mid(24));
        else if (k < 950)
            put(run, 100'000 + k, entry("ours-both" + QByteArray::number(k)));
        else
            put(run, run.data_handle.slotCount() + 1, entry("ours-new" + QByteArray::number(k)));
    }
    const QString copy =
        space.filePath(QStringLiteral("here/sites.sync-conflict-20261220-203000-ABCDEF7.dat"));
    const QString journalCopy = space.filePath(
        QStringLiteral("here/sites.dat.sync-conflict-20261220-203001-ABCDEF7.journal"));
    if (!QFile::copy(there, copy) || !QFile::copy(there + QStringLiteral(".journal"), journalCopy))
        bench::die(QStringLiteral("cannot put the conflict copies"));

    bench::AlignedBuffer buffer(bench::PlainChunk);
    std::vector<double> ratios;
    double mergeSeconds = 0, readSeconds = 0, planSeconds = 0;
    int conflicts = 0;
    for (auto _ : state) {
        const double t0 = bench::now();
        const merge::Plan plan = merge::planFor(run, copy);
        const double planned = bench::now();
        const merge::Outcome outcome = merge::apply(run, plan, {}, copy);
        const double t1 = bench::now();
        planSeconds += planned - t0;
        if (!outcome.written)
            bench::die(QStringLiteral("the merge was not written"));
        conflicts = outcome.conflicts;
        // Guards the measurement itself: any other count would mean that the merge did different
        // work from what the setup laid out. The 50 slots appended on each side must not add to
        // it.
        if (conflicts != 50)
            bench::die(QStringLiteral("%1 conflicts instead of 50").arg(conflicts));
        // The copy is read under its new name because apply has moved it. Both files are opened
        // before t2, so only the reading counts as the limit.
        const int a = bench::openForReading(here);
        const int b = bench::openForReading(outcome.movedTo);
        const double t2 = bench::now();
        if (bench::plainRead(a, buffer) < 0 || bench::plainRead(b, buffer) < 0)
            bench::die(QStringLiteral("cannot read the files"));
        const double t3 = bench::now();
        ::close(a);
        ::close(b);
        ratios.push_back((t1 - t0) / (t3 - t2));
        mergeSeconds += t1 - t0;
        readSeconds += t3 - t2;

        // The next iteration must find the same state: the undo takes the merge out of the data
        // file, and the renames put the copy and its journal back under the names planFor was
        // given at the start.
        state.PauseTiming();
        if (undoWrite(run).result != SlotOutcome::Result::Written ||
            ::rename(QFile::encodeName(outcome.movedTo).constData(),
                     QFile::encodeName(copy).constData()) != 0)
            bench::die(QStringLiteral("cannot take the merge back"));
        const QString movedJournal =
            QFileInfo(outcome.movedTo).dir().filePath(QFileInfo(journalCopy).fileName());
        ::rename(QFile::encodeName(movedJournal).constData(),
                 QFile::encodeName(journalCopy).constData());
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    // These are means per iteration, kept apart because the library's own time also covers the
    // plain read. The ratio is a median instead, so one disturbed iteration hardly moves it.
    state.counters["merge_s"] = mergeSeconds / n;
    state.counters["plan_s"] = planSeconds / n;
    state.counters["read_both_s"] = readSeconds / n;
    state.counters["ratio"] = bench::median(ratios);
    state.counters["conflicts"] = conflicts;
    run.safety.close();
    run.data_handle.close();
}

} // namespace

// Five iterations give the median a middle value; the setup above the loop is outside the timed
// part.
BENCHMARK(Merge)->Unit(benchmark::kSecond)->Iterations(5);
BENCHMARK_MAIN();
