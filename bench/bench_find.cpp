#include "bench/bench_support.h"
#include "commands/find_search.h"
#include "store/data_file.h"
#include "store/site_record.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

// FIND over 1,000,000 slots beside the machine's own limit in the same run: the page-aligned read
// of the whole file, in the same iteration and from the same page cache. The ratio is the figure
// that counts.

namespace {

constexpr int Total = 1'000'000;
bench::Workspace* workspace = nullptr;

struct Outcome {
    std::string name;
    double commandSeconds = 0;
    double limitSeconds = 0;
    double goal = 0;
    std::string note;
};
std::vector<Outcome> outcomes;

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "zorval_bench_find: %s\n", qPrintable(what));
    std::exit(2);
}

int openForReading(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        die(QStringLiteral("cannot open %1").arg(path));
    return fd;
}

// `command` then the plain read of `path`, each timed, every iteration.
void timeAgainstRead(benchmark::State& state, const std::string& name, const QString& path,
                     const std::function<std::string()>& command, double goal)
{
    const int fd = openForReading(path);
    bench::AlignedBuffer buffer(bench::PlainChunk);
    const long long length = bench::plainRead(fd, buffer); // warm the page cache
    double commandTotal = 0;
    double limitTotal = 0;
    std::string note;
    for (auto _ : state) {
        const double t0 = bench::now();
        note = command();
        const double t1 = bench::now();
        if (bench::plainRead(fd, buffer) != length)
            die(QStringLiteral("short read of %1").arg(path));
        const double t2 = bench::now();
        state.SetIterationTime(t1 - t0);
        commandTotal += t1 - t0;
        limitTotal += t2 - t1;
    }
    ::close(fd);
    const double iterations = double(state.iterations());
    state.counters["limit_ms"] = 1000 * limitTotal / iterations;
    state.counters["ratio"] = commandTotal / limitTotal;
    if (goal > 0)
        state.counters["goal"] = goal;
    for (Outcome& o : outcomes) {
        if (o.name == name) {
            o = {name, commandTotal / iterations, limitTotal / iterations, goal, note};
            return;
        }
    }
    outcomes.push_back({name, commandTotal / iterations, limitTotal / iterations, goal, note});
}

void findBench(benchmark::State& state, const std::string& name, bench::Kind kind,
               const QString& text, std::size_t expected, double goal)
{
    const QString path = workspace->dataFile(kind, Total);
    FindQuery query;
    query.text = text;
    timeAgainstRead(
        state, name, path,
        [&] {
            const FindOutcome found = findSlots(path, 0, 0, query);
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

bool printSummary()
{
    std::printf("\n%-40s %8s %6s %12s %12s  %s\n", "benchmark", "ratio", "goal", "command", "limit",
                "limit is");
    int missed = 0;
    for (const Outcome& o : outcomes) {
        const double ratio = o.commandSeconds / o.limitSeconds;
        const bool ok = o.goal == 0 || ratio <= o.goal;
        missed += ok ? 0 : 1;
        char goal[16] = "-";
        if (o.goal > 0)
            std::snprintf(goal, sizeof goal, "%.1f", o.goal);
        std::printf("%-40s %8.3f %6s %9.3f ms %9.3f ms  read (%s)%s\n", o.name.c_str(), ratio, goal,
                    1000 * o.commandSeconds, 1000 * o.limitSeconds, o.note.c_str(),
                    ok ? "" : "   MISSED");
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

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool met = printSummary();
    space.dropDataFiles();
    return met ? 0 : 1;
}
