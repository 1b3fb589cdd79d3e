#include "app/app_context.h"
#include "bench/bench_support.h"
#include "bench/window_child.h"
#include "commands/bookmark_import.h"
#include "commands/messages.h"
#include "store/data_file.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "store/run_state.h"
#include "store/slot_blocks.h"
#include "ui/import/import_dialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

// IMPORT BOOKMARK over a browser's export of 1,000,000 entries (about 230 MB, Japanese and ASCII
// titles, two levels of folders, tags on some), as the user does it: the program started on an
// empty data file in a process of its own, the file named in the import window, its preview read
// on the window's reading thread (the pieces parsed on its lanes) until the preview and every row
// of the folder and tag mapping are in the window and painted, then IMPORT (slots built, written
// and flushed) and the preview read again against the list. Beside it, in the same run, the same
// parser reading the same file alone on one thread: the file read, decoded and parsed piece by
// piece by gumbo, every link handed on. The child process reports its own peak memory and the
// longest wait of its event loop while the file was read.

namespace {

using bench::die;

constexpr int Entries = 1'000'000;
constexpr double GoalShownRatio = 0.6; // the preview shown within 0.6 x parsing on one thread
constexpr double GoalRatio = 1.6;      // the import written within 1.6 x parsing on one thread
// Peak memory of the whole program: 64 MiB and 64 bytes an entry.
constexpr double GoalMiB = 64.0 + 64.0 * Entries / (1024.0 * 1024.0);
constexpr double GoalLagMs = 100; // no event waits longer while the file is read

bench::Workspace* workspace = nullptr;
QString exportPath;
QString dataPath;
double parseSeconds = 0;
double importSeconds = 0;
double shownSeconds = 0;
double readSeconds = 0;
double writeSeconds = 0;
double lagMs = 0;
long long peakKiB = 0;
long long startKiB = 0;
long long previewKiB = 0;
const char* self = nullptr;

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
    out.reserve(qsizetype(entries) * 240);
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
                       ".example.com/articles/2024/" + QByteArray::number(n) +
                       "/index.html\" ADD_DATE=\"17" + QByteArray::number(10'000'000 + n) +
                       "\" LAST_MODIFIED=\"17" + QByteArray::number(10'000'000 + n) +
                       "\" ICON_URI=\"https://www" + QByteArray::number(n % 97) +
                       ".example.com/favicon.ico\"" +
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

// The same parser on the same file alone, on one thread: read, decode, parse, every link handed
// on.
double parseAlone()
{
    const double start = bench::now();
    const QByteArray bytes = readAll(exportPath);
    bookmark_in::DecodedText text;
    StoreError error;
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

// The program's folder: env.dat naming `data` (to be created empty at start-up) and its item file.
bool prepareFolder(const QString& folder, const QString& data)
{
    QDir().mkpath(folder);
    QFile::remove(data);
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

// The child: the program started in `folder`, the import window given `source` as FILE MENU OPEN
// gives it, the preview read and shown, IMPORT pressed, the preview read again. Prints the seconds
// until the read ended, until the preview and the whole mapping were painted, and of the write,
// the longest wait of the event loop during the first read (ms), the entries written, the peak
// resident memory before the read, after it and at the end (KiB).
int child(const QString& source, const QString& folder)
{
    const bench::WindowChild process("zorval_bench_import", folder);
    AppContext context;
    context.start();
    ImportDialog* dialog = context.importDialog();
    dialog->showImport();
    QCoreApplication::processEvents();
    const long long before = bench::peakResidentKiB();

    // A timer every 10 ms: how late the event loop ever runs it while the file is read.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    bool watching = false;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (watching)
            longest = qMax(longest, now - last);
        last = now;
    });
    const auto waitForRead = [&] {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog->isReading())
                loop.quit();
        });
        poll.start(5);
        loop.exec();
    };

    clock.start();
    tick.start();
    last = clock.nsecsElapsed();
    watching = true;
    dialog->setFileName(source);
    waitForRead();
    const double read = double(clock.nsecsElapsed()) / 1e9;
    // The mapping's rows are made a few at a time, the window answering in between.
    auto* mapping = dialog->findChild<QTableWidget*>(QStringLiteral("List2"));
    auto* preview = dialog->findChild<QTableView*>(QStringLiteral("List1"));
    if (!mapping || !preview) {
        std::fprintf(stderr, "no preview or mapping in the window\n");
        return 2;
    }
    while (mapping->rowCount() == 0 || !mapping->cellWidget(mapping->rowCount() - 1, 1))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    dialog->repaint();
    const double shown = double(clock.nsecsElapsed()) / 1e9;
    watching = false;
    if (preview->model()->rowCount() != Entries) {
        std::fprintf(stderr, "the preview shows %d rows\n", preview->model()->rowCount());
        return 2;
    }
    const long long previewed = bench::peakResidentKiB();
    if (int(dialog->plan().entries.size()) != Entries) {
        std::fprintf(stderr, "the preview holds %d entries\n", int(dialog->plan().entries.size()));
        return 2;
    }
    auto* import = dialog->findChild<QPushButton*>(QStringLiteral("Command1"));
    const qint64 writeStart = clock.nsecsElapsed();
    import->click();
    const double write = double(clock.nsecsElapsed() - writeStart) / 1e9;
    const int written = context.run.rec_count;
    waitForRead(); // the preview read again against the list, now holding every entry
    if (dialog->plan().entries.size() != size_t(Entries) ||
        dialog->plan().entries.at(0).entry.state != bookmark_in::State::InList) {
        std::fprintf(stderr, "the preview read again is not against the list\n");
        return 2;
    }
    for (const QString& warning : context.warnings())
        std::fprintf(stderr, "warning: %s\n", qPrintable(warning));
    std::printf("%.3f %.3f %.3f %.1f %d %lld %lld %lld\n", read, shown, write,
                double(longest) / 1e6 - 10.0, written, before, previewed, bench::peakResidentKiB());
    return 0;
}

// One import through the import window in a process of its own.
void importInChild()
{
    const QString folder = workspace->filePath(QStringLiteral("program"));
    if (!prepareFolder(folder, dataPath))
        die(QStringLiteral("cannot prepare %1").arg(folder));
    QProcess process;
    process.start(QString::fromLocal8Bit(self), {QStringLiteral("--child"), exportPath, folder});
    if (!process.waitForFinished(600'000) || process.exitCode() != 0)
        die(QStringLiteral("the import run failed: %1")
                .arg(QString::fromLocal8Bit(process.readAllStandardError())));
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 8 || fields[4].toInt() != Entries)
        die(QStringLiteral("the import run wrote %1").arg(QString::fromLatin1(fields.value(4))));
    readSeconds = fields[0].toDouble();
    shownSeconds = fields[1].toDouble();
    writeSeconds = fields[2].toDouble();
    lagMs = qMax(lagMs, fields[3].toDouble());
    startKiB = fields[5].toLongLong();
    previewKiB = qMax(previewKiB, fields[6].toLongLong());
    peakKiB = qMax(peakKiB, fields[7].toLongLong());
}

// Each iteration times the parser alone, then the import, over the same file: the ratio of each
// pair holds however loaded the machine is at the moment; the figure is their median.
std::vector<double> shownRatios;
std::vector<double> importRatios;
double shownMean = 0;
double writeMean = 0;

void Import(benchmark::State& state)
{
    double parseTotal = 0;
    double importTotal = 0;
    double shownTotal = 0;
    double writeTotal = 0;
    for (auto _ : state) {
        const double parse = parseAlone();
        importInChild();
        const double import = readSeconds + writeSeconds;
        parseTotal += parse;
        importTotal += import;
        shownTotal += shownSeconds;
        writeTotal += writeSeconds;
        importRatios.push_back(import / parse);
        shownRatios.push_back(shownSeconds / parse);
        std::printf("  run %zu: parsing alone %.2f s; preview shown %.2f s (%.2f x), read ended "
                    "%.2f s, write %.2f s (import %.2f x)\n",
                    shownRatios.size(), parse, shownSeconds, shownSeconds / parse, readSeconds,
                    writeSeconds, import / parse);
    }
    parseSeconds = parseTotal / double(state.iterations());
    importSeconds = importTotal / double(state.iterations());
    shownMean = shownTotal / double(state.iterations());
    writeMean = writeTotal / double(state.iterations());
    state.counters["shown_s"] = shownMean;
    state.counters["import_s"] = importSeconds;
    state.counters["parse_alone_s"] = parseSeconds;
    state.counters["shown_ratio"] = bench::median(shownRatios);
    state.counters["ratio"] = bench::median(importRatios);
    state.counters["ratio_of_means"] = importSeconds / parseSeconds;
    state.counters["peak_MiB"] = double(peakKiB) / 1024.0;
    state.counters["lag_ms"] = lagMs;
}

BENCHMARK(Import)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // A folder for running the child by hand (under a profiler, say): the program's files and
    // the export as bookmarks.html.
    if (argc == 3 && QByteArray(argv[1]) == "--prepare") {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        return prepareFolder(folder, folder + QStringLiteral("/imported.dat")) &&
                       writeExport(folder + QStringLiteral("/bookmarks.html"), Entries)
                   ? 0
                   : 1;
    }

    QCoreApplication app(argc, argv);
    self = argv[0];
    bench::Workspace space;
    if (!space.isValid())
        die(QStringLiteral("no temporary folder"));
    workspace = &space;
    exportPath = space.filePath(QStringLiteral("bookmarks.html"));
    dataPath = space.filePath(QStringLiteral("program/imported.dat"));
    if (!writeExport(exportPath, Entries))
        die(QStringLiteral("cannot write %1").arg(exportPath));
    std::printf("browser export: %d entries, %.1f MB\n", Entries,
                double(QFile(exportPath).size()) / 1e6);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int missed = 0;
    std::printf("\n%-52s %9s %9s\n", "figure", "value", "goal");
    const auto row = [&](const char* name, double value, double goal, const char* unit) {
        const bool ok = value >= 0 && value <= goal;
        missed += !ok;
        std::printf("%-52s %8.2f%s %8.2f%s %s\n", name, value, unit, goal, unit,
                    ok ? "" : "  MISSED");
    };
    const double ratio = parseSeconds > 0 ? importSeconds / parseSeconds : 0;
    const double shownRatio = parseSeconds > 0 ? shownMean / parseSeconds : 0;
    std::printf("import through the window on %d lanes (%d processors allowed): preview shown "
                "%.2f s, write %.2f s (means); parsing alone on one thread %.2f s (mean)\n",
                qMin(SlotBlocks::processorsAllowed(), SlotBlocks::MaxLanes),
                SlotBlocks::processorsAllowed(), shownMean, writeMean, parseSeconds);
    double worstShown = 0;
    for (double r : shownRatios)
        worstShown = qMax(worstShown, r);
    row("preview shown / parsing on one thread (mean times)", shownRatio > 0 ? shownRatio : -1,
        GoalShownRatio, "x");
    row("  the same, the slowest of the runs", worstShown > 0 ? worstShown : -1, GoalShownRatio,
        "x");
    row("import written / parsing on one thread (mean times)", ratio > 0 ? ratio : -1, GoalRatio,
        "x");
    row("peak resident memory of the program (MiB)", double(peakKiB) / 1024.0, GoalMiB, "M");
    std::printf("  (the program before the read: %.1f MiB; after the preview: %.1f MiB; the rest "
                "is IMPORT and the preview read again against the list)\n",
                double(startKiB) / 1024.0, double(previewKiB) / 1024.0);
    row("longest wait of an event while reading (ms)", lagMs, GoalLagMs, "m");
    std::printf(missed ? "\n%d goal(s) missed\n" : "\nevery goal met\n", missed);
    return missed ? 1 : 0;
}
