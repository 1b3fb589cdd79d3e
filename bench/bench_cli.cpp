#include "bench/bench_support.h"
#include "bench/paired_rows.h"
#include "store/site_record.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// zorval-cli as a script waits for it, whole processes, start included, beside the machine's own
// limits measured in the same run on the same 1,000,000-slot file: `zorval-cli find` beside
// `cat FILE > /dev/null`, and `zorval-cli add` beside a process that opens a file of the same
// size and writes one slot at its end with pwrite + fdatasync (this program run again with
// --plain-write). The limit writes into a copy of the data file, not the data file itself: a
// write by another program is a change APPEND cannot vouch for, after which it searches the whole
// file for a deleted slot again (the row "CliAddAfterForeignChange" times that case, with the
// data file's times set by another process before each add; it has no goal). Each iteration
// gives one ratio; the figure that counts is their median.

extern char** environ;

namespace {

using bench::die;
using bench::median;

bench::PairedRows rows;
std::string self;
bench::Workspace* workspace = nullptr;
QString folder;    // the working folder: env.dat, env001.zvl and the data file
QString dataPath;  // its data file
QString limitPath; // a copy of it, for the limit's write

constexpr int Total = 1'000'000;

// Runs `argv` with standard output and error on /dev/null and waits for it; its exit status.
int runProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        die(QStringLiteral("cannot start %1").arg(QString::fromStdString(argv[0])));
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        die(QStringLiteral("%1 did not end normally").arg(QString::fromStdString(argv[0])));
    return WEXITSTATUS(status);
}

std::vector<std::string> cli(std::initializer_list<std::string> words)
{
    std::vector<std::string> argv{ZORVAL_CLI, "--dir", folder.toStdString()};
    argv.insert(argv.end(), words);
    return argv;
}

void find(benchmark::State& state)
{
    // A query no slot holds: the whole file is searched and nothing printed, as the limit prints
    // nothing.
    const auto command = cli({"find", "no such text anywhere"});
    const std::vector<std::string> cat{"/bin/cat", dataPath.toStdString()};
    runProcess(cat); // the file in the page cache for both
    rows.timePair(
        state,
        [&] {
            if (runProcess(command) != 1)
                die(QStringLiteral("zorval-cli find failed"));
        },
        [&] {
            if (runProcess(cat) != 0)
                die(QStringLiteral("cat failed"));
        },
        1.5, "cat FILE > /dev/null");
}

void add(benchmark::State& state, bool foreignChange)
{
    const auto command = cli({"add", "https://bench.example/", "--name", "Bench"});
    const std::vector<std::string> plain{self, "--plain-write", limitPath.toStdString()};
    const std::vector<std::string> touch{"/usr/bin/touch", dataPath.toStdString()};
    // The day's backup is made by the first write of the day, before the timing.
    if (runProcess(command) != 0)
        die(QStringLiteral("zorval-cli add failed"));
    rows.timePair(
        state,
        [&] {
            if (runProcess(command) != 0)
                die(QStringLiteral("zorval-cli add failed"));
        },
        [&] {
            if (runProcess(plain) != 0)
                die(QStringLiteral("the plain write failed"));
            // Between the timings: another program changes the data file's times.
            if (foreignChange && runProcess(touch) != 0)
                die(QStringLiteral("touch failed"));
        },
        foreignChange ? 0.0 : 3.0, "open + pwrite + fdatasync process");
}

// The limit's process: one slot written at the end of the file, flushed.
int plainWrite(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 1;
    char bytes[slot::Size];
    std::memset(bytes, ' ', sizeof bytes);
    std::memset(bytes, '.', 24);
    const off_t end = st.st_size - st.st_size % slot::Size;
    if (::pwrite(fd, bytes, sizeof bytes, end) != slot::Size || ::fdatasync(fd) != 0)
        return 1;
    return ::close(fd) == 0 ? 0 : 1;
}

void writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        die(QStringLiteral("cannot write %1").arg(path));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--plain-write") == 0)
        return plainWrite(argv[2]);
    self = argv[0];
    bench::Workspace space;
    if (!space.isValid())
        die(QStringLiteral("cannot make a temporary folder"));
    workspace = &space;
    folder = space.folder();
    dataPath = space.dataFile(bench::Kind::Live, Total);
    QByteArray env = "Current Environment Data File = 1\r\nenv001.zvl\r\n";
    for (int k = 2; k <= 8; ++k)
        env += "env00" + QByteArray::number(k) + ".zvl\r\n";
    env += QFile::encodeName(dataPath) + "\r\n";
    for (int k = 2; k <= 8; ++k)
        env += "\r\n";
    writeText(space.filePath(QStringLiteral("env.dat")), env);
    QByteArray items = "Bench\r\n";
    for (int k = 1; k <= 24; ++k)
        items += "cat" + QByteArray::number(k) + "\r\n";
    writeText(space.filePath(QStringLiteral("env001.zvl")), items);
    limitPath = space.filePath(QStringLiteral("limit.dat"));
    if (!QFile::copy(dataPath, limitPath))
        die(QStringLiteral("cannot copy %1").arg(dataPath));

    const auto reg = [](const char* name, void (*body)(benchmark::State&), int iterations) {
        auto* b = benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
            rows.running = name;
            body(state);
        });
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    reg("CliFind/1000000", find, 20);
    reg(
        "CliAdd/1000000", [](benchmark::State& state) { add(state, false); }, 20);
    reg(
        "CliAddAfterForeignChange/1000000", [](benchmark::State& state) { add(state, true); }, 10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return rows.printSummary(34) ? 0 : 1;
}
