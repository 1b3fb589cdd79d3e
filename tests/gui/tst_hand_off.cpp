// The running program takes what other processes of the user hand it: a write from zorval-cli
// while it holds the data file, made and shown in main; a zorval: link started as a second
// `zorval`, which fills ADDRESS and HP NAME and writes nothing.

#include "app/hand_off_handler.h"
#include "commands/messages.h"
#include "gui_fixture.h"
#include "ui/common/language.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

using namespace fixture;

namespace {

struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A program of the build run in the working folder while this one's event loop goes on.
Ran runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(QDir::currentPath());
    process.start(program, arguments);
    process.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 30000)
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning)
        qWarning("%s did not end: %s", qPrintable(program),
                 process.readAllStandardError().constData());
    Ran ran;
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

Ran cli(const QStringList& arguments)
{
    return runProgram(QStringLiteral(ZORVAL_CLI), arguments);
}

Ran zorval(const QString& link)
{
    return runProgram(QStringLiteral(ZORVAL_BIN), {link});
}

const QByteArray oneSlot = slotBytes(liveFlags({1}), "https://www.qt.io/", "Qt", "The toolkit");

// A working folder with one entry, the program's private runtime folder, and the program
// listening for it.
struct Running {
    QTemporaryDir runtime;
    WorkFolder work;
    Program program;
    HandOffHandler handOff{program.app};

    Running()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        work.write(QStringLiteral("env.dat"),
                   envDat(1, {QStringLiteral("env001.zvl")}, {QStringLiteral("sites.dat")}));
        work.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("Sites")));
        work.write(QStringLiteral("sites.dat"), oneSlot);
    }
    bool listenAndStart()
    {
        if (const std::optional<CommandError> unheard = handOff.listen(work.path())) {
            qWarning("%s", qPrintable(messages::text(*unheard)));
            return false;
        }
        return program.start() != nullptr;
    }
    QByteArray data() const { return work.read(QStringLiteral("sites.dat")); }
};

QString caption(int rec, int dsp)
{
    return QStringLiteral("FELDO ZORVAL    Ver1.22       REC:%1   DSP:%2").arg(rec).arg(dsp);
}

} // namespace

class TestHandOff : public QObject {
    Q_OBJECT
private slots:
    // First: once a program of a test has quit, no event loop of this thread runs again, and
    // this test needs two.
    void writeWaitsForTheProgramsOwnCommand();
    void writesHandedToTheProgram();
    void importHandedToTheProgram();
    void linksFillTheEntry();
    void linkBeforeStart();
    void linkThroughXdgOpen();
    void requestsForAnotherFile();
    void commandsLeftToTheProgram();
    void answersInTheLanguageOfTheAsker_data();
    void answersInTheLanguageOfTheAsker();
};

void TestHandOff::writesHandedToTheProgram()
{
    Running running;
    QVERIFY(running.listenAndStart());
    MainWindow* main = running.program.main;
    QCOMPARE(main->windowTitle(), caption(1, 0));

    // Nothing typed: the new entry is shown, as a chosen slot is.
    Ran ran = cli({QStringLiteral("add"), QStringLiteral("https://example.org/"),
                   QStringLiteral("--name"), QStringLiteral("Example"),
                   QStringLiteral("--category"), QStringLiteral("cat2")});
    QCOMPARE(ran.status, 0);
    QCOMPARE(ran.out, QByteArray("2\tExample\thttps://example.org/\t\tcat2\n"));
    const QByteArray added = slotBytes(liveFlags({2}), "https://example.org/", "Example");
    QCOMPARE(running.data(), oneSlot + added);
    QCOMPARE(main->windowTitle(), caption(2, 2));
    QCOMPARE(main->statusText(), QStringLiteral("zorval-cli add: slot 2 is written"));
    QCOMPARE(running.program.text(1)->text().trimmed(), QStringLiteral("https://example.org/"));
    QVERIFY(running.program.check(2)->isChecked());

    // What the user is typing stays in the boxes; the count moves.
    running.program.type(1, QStringLiteral("http://typing.example/"));
    ran = cli({QStringLiteral("add"), QStringLiteral("https://b.example/")});
    QCOMPARE(ran.status, 0);
    QCOMPARE(running.data(), oneSlot + added + slotBytes(liveFlags(), "https://b.example/"));
    QCOMPARE(running.program.text(1)->text(), QStringLiteral("http://typing.example/"));
    QCOMPARE(main->windowTitle(), caption(3, 2));

    // Undone through the program's journal: the slot at the end marked deleted.
    ran = cli({QStringLiteral("undo")});
    QCOMPARE(ran.status, 0);
    QCOMPARE(running.data(), oneSlot + added + slotBytes(deletedFlags, "https://b.example/"));
    // The program's own RECORD UNDO goes on from there: the first add taken back.
    running.program.shortcut(Qt::Key_R);
    QCOMPARE(running.data(), oneSlot + slotBytes(deletedFlags, "https://example.org/", "Example") +
                                 slotBytes(deletedFlags, "https://b.example/"));
    QVERIFY(running.program.app.warnings().isEmpty());
}

void TestHandOff::importHandedToTheProgram()
{
    Running running;
    QVERIFY(running.listenAndStart());
    running.work.write(QStringLiteral("in.htm"),
                       "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                       "<DT><A HREF=\"https://www.qt.io/\">Qt</A>\n"
                       "<DT><A HREF=\"https://a.example/\">A</A>\n"
                       "<DT><A HREF=\"https://b.example/\">B</A>\n</DL>\n");
    Ran ran = cli({QStringLiteral("import"), QStringLiteral("in.htm")});
    QCOMPARE(ran.status, 0);
    QCOMPARE(running.data(), oneSlot + slotBytes(liveFlags(), "https://a.example/", "A") +
                                 slotBytes(liveFlags(), "https://b.example/", "B"));
    QCOMPARE(running.program.main->windowTitle(), caption(3, 0));
    // Taken back whole through the program.
    ran = cli({QStringLiteral("undo")});
    QCOMPARE(ran.status, 0);
    QCOMPARE(ran.out, QByteArray("RECORD UNDO: the import is taken back\n"));
    QCOMPARE(running.data(), oneSlot);
    QCOMPARE(running.program.main->windowTitle(), caption(1, 0));
}

void TestHandOff::writeWaitsForTheProgramsOwnCommand()
{
    // A command of the program's own waiting in a loop of its own (the day's backup): a write
    // handed over meanwhile waits until it is done, and then is made.
    Running running;
    QVERIFY(running.listenAndStart());
    QProcess process;
    process.setWorkingDirectory(running.work.path());
    QByteArray duringWait;
    QEventLoop program; // the program's event loop
    QObject::connect(&process, &QProcess::finished, &program, &QEventLoop::quit);
    QTimer::singleShot(0, &program, [&] {
        process.start(QStringLiteral(ZORVAL_CLI),
                      {QStringLiteral("add"), QStringLiteral("https://later.example/")});
        QEventLoop command; // the command's wait
        QTimer::singleShot(700, &command, &QEventLoop::quit);
        command.exec();
        duringWait = running.data();
    });
    QTimer::singleShot(20000, &program, &QEventLoop::quit);
    program.exec();
    QCOMPARE(duringWait, oneSlot);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(running.data(), oneSlot + slotBytes(liveFlags(), "https://later.example/"));
}

void TestHandOff::linksFillTheEntry()
{
    Running running;
    QVERIFY(running.listenAndStart());
    const QByteArray before = running.data();

    Ran ran = zorval(QStringLiteral("zorval:add?url=https%3A%2F%2Fexample.org%2F&title=%E4%BE%8B%"
                                    "E3%81%AE%E3%83%9A%E3%83%BC%E3%82%B8"));
    QCOMPARE(ran.status, 0);
    QCOMPARE(running.program.text(1)->text(), QStringLiteral("https://example.org/"));
    QCOMPARE(running.program.text(2)->text(), QStringLiteral("例のページ"));
    QCOMPARE(running.program.main->statusText(),
             QStringLiteral("A link from the browser: APPEND stores the entry"));
    QCOMPARE(running.data(), before); // nothing until APPEND
    QVERIFY(running.program.app.warnings().isEmpty());

    // A hostile link changes nothing and is told.
    ran = zorval(QStringLiteral("zorval:add?url=javascript%3Aalert(1)&title=Evil"));
    QCOMPARE(ran.status, 2);
    QCOMPARE(running.program.text(1)->text(), QStringLiteral("https://example.org/"));
    QCOMPARE(running.program.text(2)->text(), QStringLiteral("例のページ"));
    QCOMPARE(running.program.app.warnings().size(), 1);
    QCOMPARE(running.data(), before);

    // APPEND writes what the link filled in.
    QTest::mouseClick(running.program.button(1), Qt::LeftButton);
    QCOMPARE(running.data(),
             before + slotBytes(liveFlags(), "https://example.org/",
                                "\x97\xe1\x82\xcc\x83\x79\x81\x5b\x83\x57")); // 例のページ
}

void TestHandOff::linkBeforeStart()
{
    Running running;
    running.handOff.takeLink(QStringLiteral("zorval:add?url=https%3A%2F%2Fa.example%2F&title=A"));
    QVERIFY(running.listenAndStart());
    QCOMPARE(running.program.text(1)->text(), QStringLiteral("https://a.example/"));
    QCOMPARE(running.program.text(2)->text(), QStringLiteral("A"));
}

void TestHandOff::linkThroughXdgOpen()
{
    // The desktop entry's scheme registered in a private desktop: xdg-open finds it through
    // xdg-mime and starts its Exec line with the link, as a browser's question leads to.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QVERIFY2(!xdgOpen.isEmpty(), "xdg-open (xdg-utils) is not installed");
    Running running;
    QVERIFY(running.listenAndStart());
    QTemporaryDir desktop;
    const QString launcher = desktop.filePath(QStringLiteral("zorval-here"));
    {
        QFile script(launcher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ncd '" + QFile::encodeName(running.work.path()) + "' && exec '" +
                     ZORVAL_BIN + "' \"$@\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QFile installed(QStringLiteral(ZORVAL_SOURCE_DIR "/packaging/zorval.desktop"));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QByteArray entry = installed.readAll();
    entry.replace("Exec=zorval-desktop %u", "Exec=" + QFile::encodeName(launcher) + " %u");
    QVERIFY(QDir(desktop.path()).mkpath(QStringLiteral("data/applications")));
    QFile entryFile(desktop.filePath(QStringLiteral("data/applications/zorval.desktop")));
    QVERIFY(entryFile.open(QIODevice::WriteOnly));
    entryFile.write(entry);
    entryFile.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), desktop.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), desktop.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), desktop.filePath(QStringLiteral("none")));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString());
    // xdg-open asks the scheme's handler only on a display; the program here is offscreen.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QVERIFY(QDir(desktop.path()).mkpath(QStringLiteral("config")));
    QProcess mime;
    mime.setProcessEnvironment(env);
    mime.start(QStringLiteral("xdg-mime"),
               {QStringLiteral("default"), QStringLiteral("zorval.desktop"),
                QStringLiteral("x-scheme-handler/zorval")});
    QVERIFY(mime.waitForFinished(10000));
    QCOMPARE(mime.exitCode(), 0);

    QProcess open;
    open.setProcessEnvironment(env);
    open.start(xdgOpen,
               {QStringLiteral("zorval:add?url=https%3A%2F%2Fexample.org%2F&title=Example")});
    QTRY_VERIFY_WITH_TIMEOUT(open.state() == QProcess::NotRunning, 20000);
    QVERIFY2(open.exitCode() == 0, open.readAllStandardError().constData());
    QCOMPARE(running.program.text(1)->text(), QStringLiteral("https://example.org/"));
    QCOMPARE(running.program.text(2)->text(), QStringLiteral("Example"));
    QCOMPARE(running.data(), oneSlot);
}

void TestHandOff::requestsForAnotherFile()
{
    Running running;
    QVERIFY(running.listenAndStart());
    const QByteArray before = running.data();
    running.work.write(QStringLiteral("other.dat"), QByteArray());
    QJsonObject request;
    request.insert(QStringLiteral("op"), QStringLiteral("add"));
    request.insert(QStringLiteral("url"), QStringLiteral("https://x.example/"));
    request.insert(QStringLiteral("data"), running.work.path(QStringLiteral("other.dat")));
    QCOMPARE(running.handOff.handle(request).value(QStringLiteral("status")).toInt(), 3);
    request.insert(QStringLiteral("op"), QStringLiteral("erase"));
    request.insert(QStringLiteral("data"), running.work.path(QStringLiteral("sites.dat")));
    QCOMPARE(running.handOff.handle(request).value(QStringLiteral("status")).toInt(), 2);
    QCOMPARE(running.data(), before);
    QCOMPARE(running.work.read(QStringLiteral("other.dat")), QByteArray());
}

// What zorval-cli cannot hand over (a merge, a link check) it refuses while the program holds
// the file, touching neither file.
void TestHandOff::commandsLeftToTheProgram()
{
    Running running;
    QVERIFY(running.listenAndStart());
    const QByteArray before = running.data();
    const QByteArray copy = before + slotBytes(liveFlags(), "https://there.example/", "There");
    running.work.write(QStringLiteral("other-copy.dat"), copy);

    Ran ran = cli(
        {QStringLiteral("merge"), QStringLiteral("other-copy.dat"), QStringLiteral("--keep-both")});
    QCOMPARE(ran.status, 3);
    QCOMPARE(ran.out, QByteArray());
    QCOMPARE(ran.err, QByteArray("zorval-cli: The program has \"sites.dat\" open; merge in its "
                                 "MERGE window (FILE MERGE FILE…)\n"));

    ran = cli({QStringLiteral("check-links"), QStringLiteral("--yes")});
    QCOMPARE(ran.status, 3);
    QCOMPARE(ran.err, QByteArray("zorval-cli: Data file \"sites.dat\" is in use by FELDO ZORVAL; "
                                 "check its links there with CHECK LINKS\n"));

    QCOMPARE(running.data(), before);
    QCOMPARE(running.work.read(QStringLiteral("other-copy.dat")), copy);
    QVERIFY(!running.work.exists(QStringLiteral("sites.dat.links")));
    QVERIFY(running.program.app.warnings().isEmpty());
}

void TestHandOff::answersInTheLanguageOfTheAsker_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("asker");
    QTest::addColumn<QByteArray>("nothingToUndo");
    QTest::addColumn<QString>("notOpen");
    QTest::addColumn<QString>("programsOwn");
    QTest::newRow("a program in Japanese, zorval-cli in English")
        << QStringLiteral("ja") << QStringLiteral("en")
        << QByteArray("zorval-cli: There is no record write to undo\n")
        << QStringLiteral("FELDO ZORVAL in this folder does not have data file \"%1\" open; "
                          "nothing was written")
        << QStringLiteral("元に戻すレコードの書き込みはありません");
    QTest::newRow("a program in English, zorval-cli in Japanese")
        << QStringLiteral("en") << QStringLiteral("ja")
        << QByteArray("zorval-cli: 元に戻すレコードの書き込みはありません\n")
        << QStringLiteral("このフォルダの FELDO ZORVAL はデータファイル \"%1\" "
                          "を開いていません。何も書き込んでいません")
        << QStringLiteral("There is no record write to undo");
}

void TestHandOff::answersInTheLanguageOfTheAsker()
{
    // The program's sentences in an answer to zorval-cli come in zorval-cli's language (its
    // --lang or its setting), whatever the program itself speaks; what the program shows stays in
    // its own.
    QFETCH(QString, program);
    QFETCH(QString, asker);
    QFETCH(QByteArray, nothingToUndo);
    QFETCH(QString, notOpen);
    QFETCH(QString, programsOwn);
    QCOMPARE(installLanguage(program, QStringLiteral(ZORVAL_QM_DIR)).missing, QString());
    {
        Running running;
        QVERIFY(running.listenAndStart());
        const Ran ran = cli({QStringLiteral("--lang"), asker, QStringLiteral("undo")});
        QCOMPARE(ran.status, 1);
        QCOMPARE(QString::fromUtf8(ran.err), QString::fromUtf8(nothingToUndo));
        QCOMPARE(messages::nothingToUndo(), programsOwn);
        // The same for a sentence with the file in it, asked for directly.
        QJsonObject request;
        request.insert(QStringLiteral("op"), QStringLiteral("add"));
        request.insert(QStringLiteral("url"), QStringLiteral("https://x.example/"));
        const QString other = running.work.path(QStringLiteral("other.dat"));
        request.insert(QStringLiteral("data"), other);
        request.insert(QStringLiteral("lang"), asker);
        QCOMPARE(running.handOff.handle(request).value(QStringLiteral("message")).toString(),
                 notOpen.arg(other));
        QCOMPARE(messages::nothingToUndo(), programsOwn);
        QCOMPARE(running.data(), oneSlot);
    }
    installLanguage(QStringLiteral("en"), QStringLiteral(ZORVAL_QM_DIR));
}

QTEST_MAIN(TestHandOff)
#include "tst_hand_off.moc"
