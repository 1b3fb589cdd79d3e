// zorval-cli as a script runs it: the built program in a temporary working folder, its output,
// its exit status and the data file's bytes after it (built here from the format's rules).

#include "commands/http_fixture.h"
#include "file_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Code page 932 forms, byte by byte.
const QByteArray newsKatakana = "\x83\x6a\x83\x85\x81\x5b\x83\x58"; // ニュース
const QByteArray newsHiragana = "\x82\xc9\x82\xe3\x81\x5b\x82\xb7"; // にゅーす
const QByteArray newsHalfWidth = "\xc6\xad\xb0\xbd";                // ﾆｭｰｽ
const QByteArray qtFullWidth = "\x82\x70\x82\x94";                  // Ｑｔ

// Slots are numbered from 1 in the order written here, and the expected numbers in the tests count
// on that order, so a new slot belongs at the end and still changes the "empty query" row. Slot 6
// is the one deleted slot, which is why add and import land there. Slots 1 and 7 have the same
// address but for the trailing "/", for duplicates, and the comment of slot 7 holds a tab and a
// backslash, for the escaping.
QByteArray listSlots()
{
    return slotBytes(liveFlags({1}), "https://www.qt.io/", "Qt", "The toolkit") +
           slotBytes(liveFlags({2}), "http://news.example/", newsKatakana + " daily") +
           slotBytes(liveFlags({1, 2}), "http://kana.example/", newsHiragana) +
           slotBytes(liveFlags(), "http://half.example/", newsHalfWidth) +
           slotBytes(liveFlags(), "http://wide.example/", qtFullWidth + " wide") +
           slotBytes(deletedFlags, "http://gone.example/", "Qt removed " + newsKatakana) +
           slotBytes(liveFlags(), "https://www.qt.io", "Qt again", "tab\there \\ end");
}

// What one run left behind. The status is the program's own exit status, or -1 after a crash; the
// tests expect 0 to 3, so a crash never passes for an answer.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The working folder: env.dat naming env001.zvl (categories "cat1".."cat24") and `data`.
struct Folder {
    // cli() is not handed this folder: it starts the program in the current folder, and the tests
    // count on that being this one. Build a Folder before the first cli() call and keep it until
    // the last check.
    WorkFolder work;
    explicit Folder(const QByteArray& fileBytes = listSlots(),
                    const QString& data = QStringLiteral("sites.dat"))
    {
        // env.dat names the data file whether or not it is written below, so a test can take the
        // file away and still have the program look for it.
        work.write(QStringLiteral("env.dat"), envDat(1, {QStringLiteral("env001.zvl")}, {data}));
        work.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("Sites")));
        // A null array writes no data file at all, while an empty one that is not null makes a
        // file of 0 bytes.
        if (!fileBytes.isNull())
            work.write(data, fileBytes);
    }
    // Reads sites.dat whatever name the constructor was given; a test that uses another name reads
    // it through `work`, as exitStatuses() does.
    QByteArray data() const { return work.read(QStringLiteral("sites.dat")); }
};

// Starts from the environment of the test itself and pins what could change the result. The fixed
// locale matters because the tests compare UTF-8 output and the system's English error texts byte
// for byte.
QProcessEnvironment cliEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The link check's requests go to the local server only, never through a proxy.
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        env.remove(QString::fromLatin1(proxy));
    // No program listens in a test's runtime folder unless the test starts one.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir::currentPath());
    return env;
}

// Runs the program to its end and gathers what it printed. `inChild` runs in the forked child just
// before the program is loaded, so limits and descriptors set there hold for the program and leave
// the test's own process alone. It should make plain system calls only, as little else is sound
// between fork and exec.
Run cli(const QStringList& arguments, std::function<void()> inChild = {})
{
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    process.setWorkingDirectory(QDir::currentPath());
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(ZORVAL_CLI), arguments);
    // Standard input ends at once, so a command that reads it gets end of file instead of waiting
    // for an answer.
    process.closeWriteChannel();
    // The event loop runs meanwhile: the link check's server answers from it.
    QSignalSpy finished(&process, &QProcess::finished);
    if (!finished.wait(30000))
        qWarning("zorval-cli did not end");
    Run run;
    // An exit code has a meaning only after a normal exit, hence the separate value for a crash.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Takes the slot numbers from the tab-separated output, in the order printed: "1\tQt\t..." gives
// 1. Text that is no number gives 0, which is no slot, so a stray line makes the comparison fail.
QList<int> firstColumn(const QByteArray& out)
{
    // Holds slot numbers, in spite of its name.
    QList<int> fileBytes;
    for (const QByteArray& line : out.split('\n')) {
        // The output ends in a newline, so split() leaves an empty last piece that must not count
        // as a slot.
        if (!line.isEmpty())
            fileBytes << line.left(line.indexOf('\t')).toInt();
    }
    return fileBytes;
}

} // namespace

// Runs each command as a separate process against a Folder built anew in the test, so no test
// depends on another. The statuses follow one scheme: 0 when the command did its work, 1 when
// there was nothing to find or do or it held back, 2 when the command line is wrong, and 3 when a
// file, folder or output fails. What one command leaves for the next, such as the step to undo,
// can only pass through files in the working folder.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void outputFormats();
    void addThenUndo();
    void addIntoAFullDisk();
    void outputIntoAFullDisk();
    void exitStatuses_data();
    void exitStatuses();
    void unreadableDataFile();
    void exportAndImport();
    void checkLinks();
    void mergeCopy();
};

void TestCli::find_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("expected");
    // Puts the command's name in front and reads the words as UTF-8, so the Japanese queries reach
    // the program as typed.
    const auto find = [](std::initializer_list<const char*> words) {
        QStringList arguments{QStringLiteral("find")};
        for (const char* w : words)
            arguments << QString::fromUtf8(w);
        return arguments;
    };
    // An empty query matches every live slot; 6 is absent because it is deleted.
    QTest::newRow("empty query") << find({""}) << QList<int>{1, 2, 3, 4, 5, 7};
    // Slot 6 is named "Qt removed" and would match too, but deleted slots are left out unless
    // asked for.
    QTest::newRow("ASCII case and full width") << find({"qT"}) << QList<int>{1, 5, 7};
    QTest::newRow("full-width query") << find({"ｑｔ"}) << QList<int>{1, 5, 7};
    QTest::newRow("kana as one") << find({"ニュース"}) << QList<int>{2, 3, 4};
    // Only the hiragana name in slot 3 drops out. The half-width name in slot 4 still matches, so
    // --no-kana does not turn off the matching across widths.
    QTest::newRow("kana apart") << find({"ニュース", "--no-kana"}) << QList<int>{2, 4};
    QTest::newRow("deleted included") << find({"removed", "--deleted"}) << QList<int>{6};
    QTest::newRow("deleted left out") << find({"removed"}) << QList<int>{};
    // Slot 5 has the text in its name only, so it is missing here although it is a hit in the rows
    // without --field.
    QTest::newRow("address only") << find({"qt", "--field", "address"}) << QList<int>{1, 7};
    // Covers both spellings of an option with a value. The word stands only in the comment of slot
    // 1, so the row fails if the second --field is ignored.
    QTest::newRow("name and comment")
        << find({"toolkit", "--field=name", "--field", "comment"}) << QList<int>{1};
    QTest::newRow("category ticked") << find({"", "--category", "cat1"}) << QList<int>{1, 3};
    // Slots 1 and 3 are in category 1; slot 3 is also in cat2 and is ruled out by "=no".
    QTest::newRow("category by number, another not")
        << find({"", "--category", "1", "--category=cat2=no"}) << QList<int>{1};
    // The text alone hits 2, 3 and 4, and slot 4 has no category, so both conditions must hold
    // together.
    QTest::newRow("text and category")
        << find({"にゅーす", "--category", "cat2=yes"}) << QList<int>{2, 3};
    // An empty result means exit status 1 in find(), where an unknown option would give 2: this
    // shows that "--x" was taken as the query.
    QTest::newRow("query after --") << find({"--", "--x"}) << QList<int>{};
}

void TestCli::find()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, expected);
    Folder folder;
    const QByteArray before = folder.data();
    const Run run = cli(arguments);
    QCOMPARE(firstColumn(run.out), expected);
    QCOMPARE(run.status, expected.isEmpty() ? 1 : 0);
    // Finding nothing is told by the status alone; standard error stays empty then too.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(folder.data(), before);
    // Reading takes neither the lock's journal nor a backup.
    QVERIFY(!QFile::exists(folder.work.path(QStringLiteral("sites.dat.journal"))));
}

void TestCli::outputFormats()
{
    Folder folder;
    Run run = cli({QStringLiteral("find"), QStringLiteral("daily")});
    // The columns are slot, name, address, comment and categories. The empty comment still has its
    // place, which is why two tabs stand side by side.
    QCOMPARE(run.out, QByteArray("2\tニュース daily\thttp://news.example/\t\tcat2\n"));
    run = cli({QStringLiteral("show"), QStringLiteral("7")});
    // A tab inside a text is printed as a backslash and "t", and a backslash is doubled, so a
    // script can split the line at tabs. The line ends in a tab because slot 7 has no category.
    QCOMPARE(run.out, QByteArray("7\tQt again\thttps://www.qt.io\ttab\\there \\\\ end\t\n"));
    run = cli({QStringLiteral("show"), QStringLiteral("3"), QStringLiteral("--format"),
               QStringLiteral("json")});
    QCOMPARE(run.status, 0);
    const QJsonObject object = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(object.value(QStringLiteral("slot")).toInt(), 3);
    QCOMPARE(object.value(QStringLiteral("name")).toString(), QStringLiteral("にゅーす"));
    QCOMPARE(object.value(QStringLiteral("categories")).toVariant().toStringList(),
             (QStringList{QStringLiteral("cat1"), QStringLiteral("cat2")}));
    // The one newline is the final one: the whole object stands on a single line.
    QCOMPARE(run.out.count('\n'), 1);
    // The two addresses of the Qt site, one with and one without the trailing "/".
    run = cli({QStringLiteral("duplicates")});
    QCOMPARE(run.status, 0);
    // The first column numbers the group of duplicates, here 1 for both, and the columns of show
    // follow it.
    QCOMPARE(run.out, QByteArray("1\t1\tQt\thttps://www.qt.io/\tThe toolkit\tcat1\n"
                                 "1\t7\tQt again\thttps://www.qt.io\ttab\\there \\\\ end\t\n"));
}

void TestCli::addThenUndo()
{
    // Into the first deleted slot, then taken back: the slot's old bytes again.
    Folder folder;
    const QByteArray before = folder.data();
    Run run = cli({QStringLiteral("add"), QStringLiteral("https://example.org/"),
                   QStringLiteral("--name"), QStringLiteral("Example"), QStringLiteral("--comment"),
                   QStringLiteral("from a script"), QStringLiteral("--category"),
                   QStringLiteral("cat3")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("6\tExample\thttps://example.org/\tfrom a script\tcat3\n"));
    // The reused slot is written whole: only cat3 is ticked and nothing of the deleted entry's
    // texts remains.
    QCOMPARE(folder.data(), withSlot(before, 6,
                                     slotBytes(liveFlags({3}), "https://example.org/", "Example",
                                               "from a script")));
    run = cli({QStringLiteral("undo")});
    QCOMPARE(run.status, 0);
    // Undo runs in another process than the add, so the old bytes, deleted flags included, must
    // have been kept on disk.
    QCOMPARE(folder.data(), before);
    // The add was the one write to undo.
    QCOMPARE(cli({QStringLiteral("undo")}).status, 1);
    QCOMPARE(folder.data(), before);
}

void TestCli::addIntoAFullDisk()
{
    // A file with no deleted slot grows by one; past the size limit nothing at all is written.
    const QByteArray fileBytes = slotBytes(liveFlags(), "http://a.example/", "A");
    // With one live slot and no deleted one, add has no slot to reuse and must append.
    Folder folder(fileBytes);
    const Run full = cli({QStringLiteral("add"), QStringLiteral("http://b.example/")}, [] {
        // 384 bytes is one slot, the size the file already has, so appending even one byte goes
        // past the limit. Such a write raises SIGXFSZ, which ends a process by default; status 3
        // therefore also shows that the program lived to report the failure.
        const rlimit limit{384, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(full.status, 3);
    QVERIFY2(full.err.contains("sites.dat"), full.err.constData());
    QCOMPARE(folder.data(), fileBytes);

    // The same add without the limit succeeds, so the failed one left nothing behind that blocks
    // the next write.
    const Run added = cli(
        {QStringLiteral("add"), QStringLiteral("http://b.example/"), QStringLiteral("--name=B")});
    QCOMPARE(added.status, 0);
    QCOMPARE(folder.data(), fileBytes + slotBytes(liveFlags(), "http://b.example/", "B"));
    // Undone at the end: the file is never shortened, the slot is marked deleted, texts kept.
    QCOMPARE(cli({QStringLiteral("undo")}).status, 0);
    QCOMPARE(folder.data(), fileBytes + slotBytes(deletedFlags, "http://b.example/", "B"));
    const Run nothing = cli({QStringLiteral("undo")});
    // Only the successful add could be undone: the one that failed left no step of its own.
    QCOMPARE(nothing.status, 1);
    QCOMPARE(folder.data(), fileBytes + slotBytes(deletedFlags, "http://b.example/", "B"));
}

// Standard output on a full disk: told with the system's reason, exit status 3.
void TestCli::outputIntoAFullDisk()
{
    Folder folder;
    // The name is encoded before the fork, so the child only has to pass ready bytes to open().
    const QByteArray out = QFile::encodeName(folder.work.path(QStringLiteral("out.txt")));
    const Run run = cli({QStringLiteral("find"), QString()}, [out] {
        // The file takes the place of the pipe on standard output, so `run.out` stays empty and
        // the text is read back from out.txt. Standard error is still the pipe, which a file size
        // limit does not touch.
        const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 99 is a status no test expects, so a failed setup shows up as a mismatch. _exit() leaves
        // without running the exit handlers the child inherited from the test process.
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
            ::_exit(99);
        const rlimit limit{16, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(run.status, 3);
    QCOMPARE(run.err,
             QByteArray("zorval-cli: Standard output cannot be written: File too large\n"));
    // The first 16 bytes went out.
    QCOMPARE(folder.work.read(QStringLiteral("out.txt")), QByteArray("1\tQt\thttps://www"));
}

// `data` is the name env.dat gives the data file, and exitStatuses() treats two of the names
// specially. `named` is a text that standard error must contain; an empty one asks nothing of it.
void TestCli::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("named");
    const QString sites = QStringLiteral("sites.dat");
    // Splits at spaces, so an argument that itself holds a space cannot be written this way.
    const auto words = [](const char* line) {
        return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    QTest::newRow("no command") << QStringList{} << sites << 2 << QByteArray("no command");
    QTest::newRow("unknown command") << words("list") << sites << 2 << QByteArray("list");
    QTest::newRow("find without its query") << words("find") << sites << 2 << QByteArray("find");
    QTest::newRow("unknown option") << words("find x --fast") << sites << 2 << QByteArray("--fast");
    QTest::newRow("unknown format")
        << words("find x --format xml") << sites << 2 << QByteArray("xml");
    QTest::newRow("unknown field")
        << words("find x --field url") << sites << 2 << QByteArray("url");
    QTest::newRow("unknown category")
        << words("find x --category nosuch") << sites << 2 << QByteArray("nosuch");
    QTest::newRow("environment 9") << words("find x --env 9") << sites << 2 << QByteArray("--env");
    // 0 can never be a slot, so it is a wrong command line (2), while 99 is a possible number that
    // this list does not reach (1).
    QTest::newRow("slot 0") << words("show 0") << sites << 2 << QByteArray("SLOT");
    QTest::newRow("slot past the end") << words("show 99") << sites << 1 << QByteArray("99");
    QTest::newRow("deleted slot") << words("show 6") << sites << 1 << QByteArray("6");
    QTest::newRow("deleted slot shown") << words("show 6 --deleted") << sites << 0 << QByteArray();
    QTest::newRow("no hit") << words("find nowhere") << sites << 1 << QByteArray();
    QTest::newRow("missing data file")
        << words("find x") << QStringLiteral("missing.dat") << 3 << QByteArray("missing.dat");
    QTest::newRow("undo on a missing data file")
        << words("undo") << QStringLiteral("missing.dat") << 3 << QByteArray("missing.dat");
    QTest::newRow("data file is a folder")
        << words("add http://x.example/") << QStringLiteral("folder.dat") << 3
        << QByteArray("folder.dat");
    // The Folder gives a data file to environment 1 only.
    QTest::newRow("environment naming no data file")
        << words("find x --env 2") << sites << 3 << QByteArray("data file");
    QTest::newRow("no such working folder") << words("find x --dir /nonexistent/zorval") << sites
                                            << 3 << QByteArray("/nonexistent/zorval");
    QTest::newRow("export into a missing folder")
        << words("export /nonexistent/zorval/BookMark.htm") << sites << 3
        << QByteArray("/nonexistent/zorval/BookMark.htm");
    QTest::newRow("import of a missing file")
        << words("import nosuch.htm --dry-run") << sites << 3 << QByteArray("nosuch.htm");
    QTest::newRow("help") << words("--help") << sites << 0 << QByteArray();
}

void TestCli::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, data);
    QFETCH(int, status);
    QFETCH(QByteArray, named);
    // The file is first written under the row's name and then removed or replaced by a folder
    // below, so env.dat names it in both cases.
    Folder folder(listSlots(), data);
    if (data == QLatin1String("missing.dat"))
        QFile::remove(folder.work.path(data));
    if (data == QLatin1String("folder.dat")) {
        QFile::remove(folder.work.path(data));
        QVERIFY(QDir(folder.work.path()).mkdir(data));
    }
    // Taken after the folder is prepared and before the run, so a difference afterwards can only
    // come from the command.
    const QStringList before =
        QDir(folder.work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QByteArray bytes = folder.work.read(data);
    const Run run = cli(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(named), run.err.constData());
    // A command that fails prints nothing on standard output, so a script never takes half a
    // result for an answer.
    if (status != 0)
        QCOMPARE(run.out, QByteArray());
    // Nothing was made or changed: a missing data file is not created by a command that fails.
    QCOMPARE(QDir(folder.work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(folder.work.read(data), bytes);
}

// A data file the user may not read reaches the slot reader (it is there and a regular file):
// its sentence, with the system's reason, and exit status 3.
void TestCli::unreadableDataFile()
{
    Folder folder;
    const QString data = folder.work.path(QStringLiteral("sites.dat"));
    QVERIFY(QFile::setPermissions(data, QFileDevice::Permissions()));
    // The bounding set limits what root is given when a program is loaded. Dropping the two
    // capabilities here, before the exec, is therefore enough to make the permission bits count
    // for zorval-cli.
    const Run run = cli({QStringLiteral("show"), QStringLiteral("1")}, [] {
        // Root reads every file: the command runs without the power to pass over permission
        // bits. It stays root, so it may still start from a build folder only root may enter.
        if (::geteuid() == 0 && (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                                 ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
            ::_exit(99);
    });
    QCOMPARE(run.status, 3);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray("zorval-cli: Data file \"sites.dat\" cannot be read: Permission "
                                 "denied\n"));
}

void TestCli::exportAndImport()
{
    Folder folder;
    Run run = cli({QStringLiteral("export"), QStringLiteral("out.htm"), QStringLiteral("--utf8"),
                   QStringLiteral("--skip-deleted")});
    QCOMPARE(run.status, 0);
    const QByteArray exported = folder.work.read(QStringLiteral("out.htm"));
    QVERIFY(exported.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    QVERIFY(exported.contains("http://news.example/"));
    QVERIFY(!exported.contains("gone.example"));

    // Four links, one for each case: two new addresses, one that slot 1 already has, and a
    // javascript: link, which is not taken into the list.
    folder.work.write(QStringLiteral("in.htm"),
                      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                      "<DT><A HREF=\"https://new.example/\">New</A>\n"
                      "<DT><A HREF=\"https://other.example/\">Other</A>\n"
                      "<DT><A HREF=\"https://www.qt.io/\">Qt</A>\n"
                      "<DT><A HREF=\"javascript:alert(1)\">Run</A>\n</DL>\n");
    const QByteArray before = folder.data();
    run = cli({QStringLiteral("import"), QStringLiteral("in.htm"), QStringLiteral("--dry-run")});
    QCOMPARE(run.status, 0);
    // The dry run counts the links of the file, the ones that would not be added included.
    QVERIFY2(run.out.contains("4"), run.out.constData());
    QCOMPARE(folder.data(), before);
    run = cli({QStringLiteral("import"), QStringLiteral("in.htm")});
    QCOMPARE(run.status, 0);
    // Only the new addresses: into the first deleted slot, then at the end.
    QCOMPARE(folder.data(),
             withSlot(before, 6, slotBytes(liveFlags(), "https://new.example/", "New")) +
                 slotBytes(liveFlags(), "https://other.example/", "Other"));
    run = cli({QStringLiteral("import"), QStringLiteral("in.htm")});
    // By now both new addresses are in the list, so nothing is left to import. This run adds no
    // undo step either: the undo below takes back the first import.
    QCOMPARE(run.status, 1);
    // The import is one step to undo: the reused slot as it was, the file cut back.
    run = cli({QStringLiteral("undo")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("RECORD UNDO: the import is taken back\n"));
    // Here the file gets shorter again, unlike after the undo of a single add at the end, which
    // keeps the slot and marks it deleted.
    QCOMPARE(folder.data(), before);
}

void TestCli::checkLinks()
{
    // The server lives in the test's own process and answers only while cli() waits in the event
    // loop; a blocking wait there would leave the requests without an answer.
    http::Server server;
    QVERIFY(server.isListening());
    server.route("/ok", http::Route::answer(200));
    server.route("/gone", http::Route::answer(404));
    const QByteArray fileBytes = slotBytes(liveFlags(), server.url("/ok").toLatin1(), "OK") +
                                 slotBytes(liveFlags(), server.url("/gone").toLatin1(), "Gone") +
                                 slotBytes(liveFlags(), "ftp://files.example/", "Files");
    Folder folder(fileBytes);
    // Not asked on a terminal and no --yes: nothing is contacted.
    Run run = cli({QStringLiteral("check-links")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("--yes"), run.err.constData());
    QCOMPARE(server.heads().size(), 0);

    run = cli({QStringLiteral("check-links"), QStringLiteral("--yes")});
    // A dead link is a result and not a failure of the command, so the status is 0 although one
    // address is gone.
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    // Three lines and the empty piece after the last newline.
    QVERIFY2(lines.size() == 4, run.out.constData());
    QVERIFY(lines[0].startsWith("1\tOK\t"));
    QVERIFY(lines[1].startsWith("2\tGONE\t"));
    QVERIFY(lines[2].startsWith("3\tNOT CHECKED\t"));
    // At least one request for each of the two http addresses; the program may send more, so the
    // exact number is left open.
    QVERIFY(server.heads().size() >= 2);
    // The results go to a file of their own beside the list, whose bytes stay as they were.
    QCOMPARE(folder.data(), fileBytes);
    QVERIFY(QFile::exists(folder.work.path(QStringLiteral("sites.dat.links"))));

    // Every entry has a result now: --only-unchecked has nothing to do and contacts nothing.
    server.clearLog();
    run = cli({QStringLiteral("check-links"), QStringLiteral("--only-unchecked"),
               QStringLiteral("--yes")});
    // The ftp entry counts as done too: "NOT CHECKED" is a stored result, so the entry is not
    // tried again.
    QCOMPARE(run.status, 1);
    QCOMPARE(server.heads().size(), 0);
}

// merge FILE: with conflicts nothing is written unless --keep-both; then both of each are kept,
// the copy goes to backup/, and one undo takes the merge back.
void TestCli::mergeCopy()
{
    Folder folder;
    const QByteArray before = folder.data();
    const QString copyName = QStringLiteral("sites.sync-conflict-20261220-203000-ABCDEF7.dat");
    const QByteArray there = slotBytes(liveFlags({1}), "https://there.example/", "There");
    const QByteArray added = slotBytes(liveFlags(), "http://added.example/", "Added");
    // The copy differs in two ways: slot 2 holds another entry, which is the conflict, and one
    // entry is added after the last slot, which can be merged without a choice.
    const QByteArray copy = withSlot(before, 2, there) + added;
    folder.work.write(copyName, copy);

    Run run = cli({QStringLiteral("merge"), copyName});
    QCOMPARE(run.status, 1);
    // A conflict is printed as the slot, the address in this list and the address in the copy.
    QCOMPARE(run.out, QByteArray("2\thttp://news.example/\thttps://there.example/\n"));
    QCOMPARE(run.err, QByteArray("zorval-cli: 1 conflict; nothing was written. Give --keep-both "
                                 "to keep both entries of each, as Enter does in MERGE\n"));
    QCOMPARE(folder.data(), before);
    QVERIFY(folder.work.exists(copyName));

    run = cli({QStringLiteral("merge"), copyName, QStringLiteral("--keep-both")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out,
             QByteArray("0 from this list, 1 from the other copy, 1 conflict kept both\n"));
    // Slot 2 keeps this list's entry. The added entry comes first at the end and the copy's side
    // of the conflict after it.
    QCOMPARE(folder.data(), before + added + there);
    QVERIFY(!folder.work.exists(copyName));
    QCOMPARE(folder.work.read(QStringLiteral("backup/") + copyName), copy);

    QCOMPARE(cli({QStringLiteral("undo")}).status, 0);
    // One undo removes both appended slots, so the list has its old length again.
    QCOMPARE(folder.data(), before);
    // The open list itself is no other copy.
    run =
        cli({QStringLiteral("merge"), QStringLiteral("sites.dat"), QStringLiteral("--keep-both")});
    // Refused as an error (3) even with --keep-both, not reported as a merge with nothing to do
    // (1).
    QCOMPARE(run.status, 3);
    QCOMPARE(folder.data(), before);
}

// Gives the tests a QCoreApplication, so they need no display but have the event loop that cli()
// waits in.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
