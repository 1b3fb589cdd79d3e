#include "bench/bench_support.h"
#include "commands/bookmark_import.h"
#include "commands/messages.h"
#include "store/data_file.h"
#include "store/run_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

// IMPORT BOOKMARK over a browser's export of 100,000 entries (about 15 MB, Japanese and ASCII
// titles, two levels of folders, tags on some): the whole import (read, decode, parse, plan,
// slots built, written and flushed into an empty data file) beside the same parser reading the
// same file alone, measured in the same run. Then the import's peak memory in a fresh process.

namespace {

using bench::die;

constexpr int Entries = 100'000;
constexpr double GoalRatio = 4.0;   // the import within 4 x parsing alone
constexpr double GoalSeconds = 3.0; // and within 3 s here
constexpr long long GoalKiB = 100 * 1024;

bench::Workspace* workspace = nullptr;
QString exportPath;
QString dataPath;
double parseSeconds = 0;
double importSeconds = 0;

// A Firefox-like export: a charset line, folders as <H3> with nested <DL><p>, entries with
// ADD_DATE and LAST_MODIFIED, TAGS on every tenth, entities in some titles.
bool writeExport(const QString& path, int entries)
{
    static const char16_t* const words[] = {u"ニュース", u"天気予報", u"東京",   u"大阪の",
                                            u"料理",     u"旅行記",   u"音楽",   u"映画と本",
                                            u"写真",     u"技術",     u"ゲーム", u"買い物"};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray out;
    out.reserve(16 << 20);
    out += "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- This is an automatically generated file.\n"
           "     It will be read and overwritten.\n     DO NOT EDIT! -->\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n\n<DL><p>\n";
    const int perFolder = 1000;
    int n = 0;
    for (int top = 0; n < entries; ++top) {
        out += "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">" +
               QString(QStringLiteral("分類 %1")).arg(top).toUtf8() + "</H3>\n    <DL><p>\n";
        for (int sub = 0; sub < 10 && n < entries; ++sub) {
            out += "        <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">" +
                   QString(QStringLiteral("Folder %1-%2")).arg(top).arg(sub).toUtf8() +
                   "</H3>\n        <DL><p>\n";
            for (int i = 0; i < perFolder && n < entries; ++i, ++n) {
                QByteArray title;
                if (n % 2 == 0) {
                    for (int w = 0; w < 3; ++w)
                        title += QString::fromUtf16(words[(n + w * 5) % 12]).toUtf8();
                    title += " " + QByteArray::number(n);
                } else {
                    title = "Example page " + QByteArray::number(n) + " &amp; more";
                }
                out += "            <DT><A HREF=\"https://www" + QByteArray::number(n % 97) +
                       ".example.com/path/" + QByteArray::number(n) +
                       "/index.html\" ADD_DATE=\"17" + QByteArray::number(10'000'000 + n) +
                       "\" LAST_MODIFIED=\"17" + QByteArray::number(10'000'000 + n) + "\"" +
                       (n % 10 == 0 ? QByteArray(" TAGS=\"毎日,読む\"") : QByteArray()) + ">" +
                       title + "</A>\n";
            }
            out += "        </DL><p>\n";
        }
        out += "    </DL><p>\n";
    }
    out += "</DL>\n";
    return file.write(out) == out.size() && file.flush();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

// The same parser on the same file alone: read, decode, parse, every link handed on.
double parseAlone()
{
    const double start = bench::now();
    const QByteArray bytes = readAll(exportPath);
    bookmark_in::DecodedText text;
    CommandError error;
    qint64 links = 0;
    if (!bookmark_in::decode(bytes, &text, &error) || !bookmark_in::parse(
                                                          text.utf8,
                                                          [&](bookmark_in::Link&& link) {
                                                              links += link.address.size() > 0;
                                                              benchmark::DoNotOptimize(link);
                                                          },
                                                          &error))
        die(messages::text(error));
    const double seconds = bench::now() - start;
    if (links != Entries)
        die(QStringLiteral("parsed %1 links").arg(links));
    return seconds;
}

// One whole import into an empty data file.
bool importOnce(const QString& source, const QString& target, int* written, QString* message)
{
    RunState run;
    DataFile& data = run.data_handle;
    if (data.open(target, message) != DataFile::OpenResult::Opened)
        return false;
    bookmark_in::Plan plan;
    CommandError error;
    if (!bookmark_in::readPlan(source, data, &plan, &error)) {
        *message = messages::text(error);
        return false;
    }
    const bookmark_in::Choices choices = bookmark_in::defaultChoices(plan, {});
    *written = bookmark_in::write(run, plan, choices, nullptr, &error);
    if (*written < 0)
        *message = messages::text(error);
    return *written >= 0;
}

// Each iteration times the parser alone, then the whole import, over the same file: the ratio of
// the sums holds however loaded the machine is at the moment.
void Import(benchmark::State& state)
{
    double parseTotal = 0;
    double importTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(dataPath);
        parseTotal += parseAlone();
        state.ResumeTiming();
        const double start = bench::now();
        int written = 0;
        QString message;
        if (!importOnce(exportPath, dataPath, &written, &message))
            die(message);
        importTotal += bench::now() - start;
        if (written != Entries)
            die(QStringLiteral("wrote %1 entries").arg(written));
    }
    parseSeconds = parseTotal / double(state.iterations());
    importSeconds = importTotal / double(state.iterations());
    state.counters["import_s"] = importSeconds;
    state.counters["parse_alone_s"] = parseSeconds;
    state.counters["ratio"] = importSeconds / parseSeconds;
}

BENCHMARK(Import)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The child: one import in a fresh process, then VmHWM in KiB.
int child(const QString& source, const QString& target)
{
    const long long before = bench::peakResidentKiB();
    int written = 0;
    QString message;
    if (!importOnce(source, target, &written, &message)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 2;
    }
    std::printf("%d %lld %lld\n", written, before, bench::peakResidentKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QCoreApplication app(argc, argv);
    bench::Workspace space;
    if (!space.isValid())
        die(QStringLiteral("no temporary folder"));
    workspace = &space;
    exportPath = space.filePath(QStringLiteral("bookmarks.html"));
    dataPath = space.filePath(QStringLiteral("imported.dat"));
    if (!writeExport(exportPath, Entries))
        die(QStringLiteral("cannot write %1").arg(exportPath));
    std::printf("browser export: %d entries, %.1f MB\n", Entries,
                double(QFile(exportPath).size()) / 1e6);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int missed = 0;
    const double ratio = parseSeconds > 0 ? importSeconds / parseSeconds : 0;
    std::printf("\n%-44s %9s %9s\n", "figure", "value", "goal");
    const auto row = [&](const char* name, double value, double goal, const char* unit) {
        const bool ok = value > 0 && value <= goal;
        missed += !ok;
        std::printf("%-44s %8.2f%s %8.2f%s %s\n", name, value, unit, goal, unit,
                    ok ? "" : "  MISSED");
    };
    row("import, parse to last flush", importSeconds, GoalSeconds, "s");
    row("import / parsing alone (same parser)", ratio, GoalRatio, "x");

    // Peak memory, in a fresh process so nothing of the runs above counts.
    QFile::remove(dataPath);
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), exportPath, dataPath});
    if (!process.waitForFinished(120'000) || process.exitCode() != 0)
        die(QStringLiteral("the memory run failed: %1")
                .arg(QString::fromLocal8Bit(process.readAllStandardError())));
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3)
        die(QStringLiteral("the memory run printed nothing"));
    const long long peak = fields[2].toLongLong();
    row("peak resident memory of the import (MiB)", double(peak) / 1024.0, double(GoalKiB) / 1024.0,
        "M");
    std::printf("  (the process before the import: %.1f MiB)\n",
                double(fields[1].toLongLong()) / 1024.0);
    std::printf(missed ? "\n%d goal(s) missed\n" : "\nevery goal met\n", missed);
    return missed ? 1 : 0;
}
