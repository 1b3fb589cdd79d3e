#include "bench/bench_support.h"
#include "store/bookmark_writer.h"
#include "store/data_file.h"
#include "store/env_file.h"
#include "store/env_ops.h"
#include "store/item_file.h"
#include "store/run_state.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

// Every benchmark times one command at the store level and, in the same iteration and over the
// same file, the machine's own limit for the same bytes; the ratio of the two is the figure that
// counts, since it holds from one machine to the next where the times do not. Each iteration gives
// one ratio (both sides then meet the same state of the machine), and the figure is the median of
// them over every iteration of every repetition, so one slow flush cannot fail the gate.

namespace {

using bench::die;
using bench::median;
using bench::openForReading;

bench::Workspace* workspace = nullptr;
const int sizes[] = {10'000, 100'000, 1'000'000};

struct Outcome {
    std::string name;
    std::vector<double> commandSeconds; // one per iteration, every repetition
    std::vector<double> limitSeconds;   // the same iterations' limits; empty: no limit
    double goal = 0;                    // 0: reported only
    std::string limitName;
};
std::vector<Outcome> outcomes;
std::string running; // the name of the benchmark being run

Outcome& outcomeOf(const std::string& name)
{
    for (Outcome& o : outcomes) {
        if (o.name == name)
            return o;
    }
    outcomes.push_back({name, {}, {}, 0, {}});
    return outcomes.back();
}

// The loop every benchmark shares: `command` then `limit`, each timed, every iteration, each
// after `before` (untimed, when given); the command's time is the benchmark's time.
void timePair(benchmark::State& state, const std::function<void()>& command,
              const std::function<void()>& limit, double goal, const std::string& limitName,
              const std::function<void()>& before = {})
{
    Outcome& outcome = outcomeOf(running);
    outcome.goal = goal;
    outcome.limitName = limitName;
    double commandTotal = 0;
    double limitTotal = 0;
    for (auto _ : state) {
        if (before)
            before();
        const double t0 = bench::now();
        command();
        const double t1 = bench::now();
        if (before)
            before();
        const double t2 = bench::now();
        limit();
        const double t3 = bench::now();
        state.SetIterationTime(t1 - t0);
        commandTotal += t1 - t0;
        limitTotal += t3 - t2;
        outcome.commandSeconds.push_back(t1 - t0);
        outcome.limitSeconds.push_back(t3 - t2);
    }
    const double iterations = double(state.iterations());
    state.counters["limit_ms"] = 1000 * limitTotal / iterations;
    state.counters["ratio"] = commandTotal / limitTotal;
    if (goal > 0)
        state.counters["goal"] = goal;
}

// A command timed alone: its figure is a time, not a ratio.
void timeAlone(benchmark::State& state, const std::function<void()>& command)
{
    Outcome& outcome = outcomeOf(running);
    for (auto _ : state) {
        const double t0 = bench::now();
        command();
        const double t1 = bench::now();
        state.SetIterationTime(t1 - t0);
        outcome.commandSeconds.push_back(t1 - t0);
    }
}

// The scan goals hold from 100,000 total; below that the file is too small to measure well.
double scanGoal(int total)
{
    return total >= 100'000 ? 1.3 : 0;
}

// One scan as a command runs it, checked against the slot it must find.
void scanBench(benchmark::State& state, bench::Kind kind, int total, int from, int to,
               DataFile::Match match, int expected)
{
    const QString path = workspace->dataFile(kind, total);
    DataFile file;
    QString message;
    if (file.open(path, bench::into(&message)) == DataFile::OpenResult::Failed)
        die(message);
    const int fd = openForReading(path);
    bench::AlignedBuffer buffer(bench::PlainChunk);
    bench::plainRead(fd, buffer); // warm the page cache
    timePair(
        state,
        [&] {
            SiteRecord found;
            const int n = file.scan(from, to, match, &found, bench::into(&message));
            if (n != expected)
                die(QStringLiteral("scan found %1, expected %2").arg(n).arg(expected));
            benchmark::DoNotOptimize(found);
        },
        [&] {
            if (bench::plainRead(fd, buffer) != qint64(total) * slot::Size)
                die(QStringLiteral("short read of %1").arg(path));
        },
        scanGoal(total), "read");
    ::close(fd);
}

void appendNoneDeleted(benchmark::State& state, int total)
{
    // APPEND looks for the first deleted slot; with none, every slot is read.
    scanBench(state, bench::Kind::Live, total, 1, total, DataFile::Match::Deleted, 0);
}

void appendLastDeleted(benchmark::State& state, int total)
{
    scanBench(state, bench::Kind::LastDeleted, total, 1, total, DataFile::Match::Deleted, total);
}

void viewNext(benchmark::State& state, int total)
{
    // From dsp_no 0 over deleted total to the only live one, the last.
    scanBench(state, bench::Kind::DeletedButLast, total, 1, total, DataFile::Match::NotDeleted,
              total);
}

void viewBack(benchmark::State& state, int total)
{
    // From dsp_no = rec_count back over deleted total to the only live one, the first.
    scanBench(state, bench::Kind::DeletedButFirst, total, total - 1, 1, DataFile::Match::NotDeleted,
              1);
}

void startUp(benchmark::State& state, int total)
{
    const QString path = workspace->dataFile(bench::Kind::Live, total);
    EnvTable table = EnvTable::initial();
    table.data_path[0] = path;
    StoreError error;
    if (!writeEnvFile(workspace->filePath(env_file_name), 1, table, &error))
        die(QStringLiteral("cannot write %1").arg(error.path));
    ItemEntry entry;
    entry.title = QStringLiteral("Benchmark sites");
    for (int k = 0; k < 24; ++k)
        entry.names[k] = QStringLiteral("Category %1").arg(k + 1);
    if (!writeItemFile(workspace->filePath(table.item_name[0]), entry, &error))
        die(QStringLiteral("cannot write %1").arg(error.path));
    const QString before = QDir::currentPath();
    QDir::setCurrent(workspace->folder());

    // Start-up reads env.dat and the item entry file and only counts the slots: no read of the
    // same bytes is a fair limit for it (one of the data file would be thousands of times
    // longer), so its figure is its time alone.
    long long readByStartUp = 0;
    timeAlone(state, [&] {
        const long long read0 = bench::bytesReadSoFar();
        RunState run;
        EnvTable loaded = EnvTable::initial();
        ItemEntry items;
        StoreError failed;
        if (!load_env_file(run, loaded, &failed) || !readItemFile(run.item_file, &items, &failed))
            die(QStringLiteral("cannot read %1").arg(failed.path));
        QString why;
        if (run.data_handle.open(run.data_file, bench::into(&why)) != DataFile::OpenResult::Opened)
            die(why);
        run.rec_count = run.data_handle.slotCount();
        if (run.rec_count != total)
            die(QStringLiteral("start-up counted %1 total").arg(run.rec_count));
        readByStartUp = bench::bytesReadSoFar() - read0;
    });
    // What start-up read: env.dat and the item entry file, none of the slots.
    state.counters["bytes_read"] = double(readByStartUp);
    QDir::setCurrent(before);
}

void slotWrite(benchmark::State& state, int total)
{
    const QString path = workspace->dataFile(bench::Kind::Live, total);
    DataFile file;
    QString message;
    if (file.open(path, bench::into(&message)) != DataFile::OpenResult::Opened)
        die(message);
    const int n = total / 2;
    SiteRecord slotRecord;
    if (!file.read(n, &slotRecord, bench::into(&message)))
        die(message);
    const QByteArray bytes = slot::encode(slotRecord);
    const off_t offset = off_t(n - 1) * slot::Size;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        die(QStringLiteral("cannot open %1").arg(path));
    timePair(
        state,
        [&] {
            if (!file.write(n, slotRecord, bench::into(&message)))
                die(message);
        },
        [&] {
            if (::pwrite(fd, bytes.constData(), slot::Size, offset) != slot::Size ||
                ::fdatasync(fd) != 0)
                die(QStringLiteral("bare write failed"));
        },
        1.5, "pwrite+fdatasync");
    ::close(fd);
}

// GENERATE as the user waits for it: bookmark::writeFile, which reads the data file, writes a
// new file beside BookMark.htm in the working folder, flushes it to the disk, renames it over the
// old one and flushes the folder. Beside it, in the same iteration, the same work by plain system
// calls: a read of the data file, a write of the very bytes the writer produced into a new file
// in the same folder, fsync, rename over the same name, fsync of the folder. Both sides write
// into the benchmark's folder under TMPDIR, the file system a working folder is on; both flush,
// so the disk's time is in both.
void generate(benchmark::State& state, bench::Kind kind, int total, double goal)
{
    const QString path = workspace->dataFile(kind, total);
    DataFile file;
    QString message;
    if (file.open(path, bench::into(&message)) == DataFile::OpenResult::Failed)
        die(message);
    const QString title = kind == bench::Kind::JapaneseNames ? QStringLiteral("日本語のサイト")
                                                             : QStringLiteral("Benchmark sites");
    const QString outPath = workspace->filePath(QStringLiteral("BookMark.htm"));
    const auto writeBookmark = [&] {
        StoreError failed;
        if (!bookmark::writeFile(outPath, title, file, total, &failed))
            die(QStringLiteral("cannot write %1").arg(outPath));
    };
    writeBookmark();
    QByteArray output;
    {
        QFile written(outPath);
        if (!written.open(QIODevice::ReadOnly))
            die(written.errorString());
        output = written.readAll();
    }
    const int fd = openForReading(path);
    bench::AlignedBuffer buffer(bench::PlainChunk);
    timePair(
        state, writeBookmark,
        [&] {
            if (bench::plainRead(fd, buffer) != qint64(total) * slot::Size ||
                !bench::plainReplace(outPath, output.constData(), size_t(output.size())))
                die(QStringLiteral("plain read and write failed"));
        },
        goal, "read+write+fsync+rename");
    state.counters["output_MB"] = double(output.size()) / 1e6;
    ::close(fd);
    QFile::remove(outPath);
}

void generateAscii(benchmark::State& state, int total)
{
    generate(state, bench::Kind::Live, total, total >= 100'000 ? 2 : 0);
}

void generateJapanese(benchmark::State& state, int total)
{
    generate(state, bench::Kind::JapaneseNames, total, total >= 100'000 ? 4 : 0);
}

bool printSummary()
{
    std::printf("\nmedians over every iteration of every repetition\n");
    std::printf("%-40s %8s %6s %12s %12s %6s  %s\n", "benchmark", "ratio", "goal", "command",
                "limit", "runs", "limit is");
    int missed = 0;
    for (const Outcome& o : outcomes) {
        const double command = median(o.commandSeconds);
        char goal[16] = "-";
        if (o.goal > 0)
            std::snprintf(goal, sizeof goal, "%.1f", o.goal);
        if (o.limitSeconds.empty()) {
            std::printf("%-40s %8s %6s %9.3f ms %12s %6zu  %s\n", o.name.c_str(), "-", goal,
                        1000 * command, "-", o.commandSeconds.size(), "(time alone)");
            continue;
        }
        std::vector<double> ratios;
        for (std::size_t i = 0; i < o.commandSeconds.size(); ++i)
            ratios.push_back(o.commandSeconds[i] / o.limitSeconds[i]);
        const double ratio = median(ratios);
        const bool ok = o.goal == 0 || ratio <= o.goal;
        missed += ok ? 0 : 1;
        std::printf("%-40s %8.3f %6s %9.3f ms %9.3f ms %6zu  %s%s\n", o.name.c_str(), ratio, goal,
                    1000 * command, 1000 * median(o.limitSeconds), ratios.size(),
                    o.limitName.c_str(), ok ? "" : "   MISSED");
    }
    std::printf(missed ? "\n%d goal(s) missed\n" : "\nevery goal met\n", missed);
    return missed == 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Workspace space;
    if (!space.isValid())
        die(QStringLiteral("cannot make a temporary folder"));
    workspace = &space;

    // Enough iterations for a steady median: the slow ones (GENERATE at a million slots, about a
    // second a side with the flushes) run a fixed number of times in several repetitions.
    const auto add = [](const char* name, void (*body)(benchmark::State&, int), int total,
                        int iterations = 0, int repetitions = 1) {
        const std::string full = std::string(name) + "/" + std::to_string(total);
        auto* b = benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State& state) {
            running = full;
            body(state, total);
        });
        b->UseManualTime()->Unit(benchmark::kMillisecond);
        // Start-up is so quick that the read beside it would otherwise run thousands of times.
        if (iterations > 0)
            b->Iterations(iterations);
        if (repetitions > 1)
            b->Repetitions(repetitions)->ReportAggregatesOnly(true);
    };
    for (int total : sizes) {
        add("Append/none_deleted", appendNoneDeleted, total);
        add("Append/last_deleted", appendLastDeleted, total);
        add("ViewNext/all_deleted_but_last", viewNext, total);
        add("ViewBack/all_deleted_but_first", viewBack, total);
        // Three repetitions of at least five iterations, and never fewer than 15 ratios.
        const int generateIterations = total >= 1'000'000 ? 3 : total >= 100'000 ? 5 : 0;
        add("Generate/ascii", generateAscii, total, generateIterations, 5);
        add("Generate/japanese", generateJapanese, total, generateIterations, 5);
        add("SlotWrite", slotWrite, total);
    }
    add("StartUp", startUp, 1'000'000, 100);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool met = printSummary();
    space.dropDataFiles();
    return met ? 0 : 1;
}
