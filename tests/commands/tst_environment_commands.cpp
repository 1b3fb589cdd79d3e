// SET DATA, ENTRY and the file deletion as commands, without a window: the working folder before,
// the table and the path, then the outcome, the run state and the files after.

#include "commands/data_file_entry.h"
#include "commands/data_file_open.h"
#include "commands/file_deletion.h"
#include "commands/messages.h"
#include "commands/set_data.h"
#include "file_fixture.h"

#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Checks three commands against a fresh working folder in each data row. A row fills the folder,
// opens sites.dat through Opened so that a data file is already in use, calls one command, then
// compares the returned outcome, the run state, the table and the files on disk. What a refusal or
// a deletion leaves is judged against a copy taken just before the call, so folder setup and
// opening must both come before that copy. The commands report failures as values, which messages
// turns into the text the rows expect.
const QString envName = QStringLiteral("env.dat");

// env.dat naming sites.dat for slot 1 and `slot2` for slot 2; env001.zvl and env002.zvl.
void writeFolder(const WorkFolder& folder, const QString& slot2)
{
    folder.write(envName, envDat(1, {}, {QStringLiteral("sites.dat"), slot2}));
    folder.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("One")));
    // The "b" is the prefix of the item names in this file, so its 24th name reads "b24". setData
    // uses that to tell that the names came from slot 2's file.
    folder.write(QStringLiteral("env002.zvl"),
                 itemFile(QStringLiteral("Two"), QStringLiteral("b")));
    folder.write(QStringLiteral("sites.dat"), patternFile("L"));
}

// The table in memory has to say the same as the env.dat from writeFolder. Slots count from 1
// while data_path counts from 0, so slot 2 is data_path[1].
EnvTable tableFor(const QString& slot2, int selected)
{
    EnvTable table = EnvTable::initial();
    table.data_path[0] = QStringLiteral("sites.dat");
    table.data_path[1] = slot2;
    table.selected_slot = selected;
    return table;
}

// The folder's files and their bytes, a folder as "<dir>".
QMap<QString, QByteArray> snapshot(const WorkFolder& folder)
{
    // A QMap keeps its keys sorted, so two snapshots compare equal whatever order the folder is
    // listed in.
    QMap<QString, QByteArray> files;
    const QDir dir(folder.path());
    // Hidden and System are asked for so that leftovers such as dot files or special files show up
    // as a difference too. Subfolders are not entered, and a FIFO must not be in the folder here,
    // as reading it could wait for a writer.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden))
        files[info.fileName()] = info.isDir() ? QByteArray("<dir>") : folder.read(info.fileName());
    return files;
}

// The program's state with sites.dat open, as a command would find it. The environment is not set
// here, so env_no is still 0 and a change to it by a command can be seen.
struct Opened {
    RunState run;
    explicit Opened(const WorkFolder& folder)
    {
        // The full path is stored, while the commands are given relative names. A test can
        // therefore tell an untouched data_file from one that was set again, even when both name
        // the same file.
        run.data_file = folder.path(QStringLiteral("sites.dat"));
        // A failed check would only return from this constructor and let the test run on without a
        // data file, so the whole program is stopped instead.
        if (commands::open_data_file(run))
            qFatal("cannot open the fixture's data file");
    }
};

} // namespace

class TestEnvironmentCommands : public QObject {
    Q_OBJECT
private slots:
    void setData_data();
    void setData();
    void setDataRefused_data();
    void setDataRefused();
    void entry_data();
    void entry();
    void deleteFile_data();
    void deleteFile();
};

void TestEnvironmentCommands::setData_data()
{
    QTest::addColumn<QString>("slot2");     // slot 2's data path
    QTest::addColumn<QByteArray>("before"); // its bytes before, "<none>" for no file
    QTest::addColumn<int>("recCount");
    QTest::addColumn<QString>("title"); // the group title the main window then shows
    QTest::newRow("existing file")
        << QStringLiteral("b.dat") << patternFile("LD") << 2 << QStringLiteral("Two");
    QTest::newRow("missing file is created")
        << QStringLiteral("new.dat") << QByteArray("<none>") << 0 << QStringLiteral("Two");
    QTest::newRow("the open data file, spelled otherwise")
        << QStringLiteral("./sites.dat") << patternFile("L") << 1 << QStringLiteral("Two");
}

void TestEnvironmentCommands::setData()
{
    QFETCH(QString, slot2);
    QFETCH(QByteArray, before);
    QFETCH(int, recCount);
    QFETCH(QString, title);
    WorkFolder folder;
    writeFolder(folder, slot2);
    // The "./sites.dat" row finds its file already written by writeFolder, so its `before` has to
    // equal the bytes written there.
    if (before != "<none>" && !folder.exists(slot2))
        folder.write(slot2, before);
    Opened opened(folder);
    RunState& run = opened.run;
    // Any value but 0 would do: the command must set it back to 0, which could not be seen if it
    // started there.
    run.dsp_no = 1;

    const commands::SetDataOutcome outcome = commands::set_data(run, tableFor(slot2, 2));

    QVERIFY(!outcome.refused);
    QVERIFY(!outcome.openWarning);
    QVERIFY(!outcome.categories.error);
    QCOMPARE(outcome.categories.entry.title, title);
    QCOMPARE(outcome.categories.entry.names[23], QStringLiteral("b24"));
    // env.dat must now hold 2 as the selected slot, where writeFolder wrote 1, with both data
    // paths unchanged.
    QCOMPARE(folder.read(envName), envDat(2, {}, {QStringLiteral("sites.dat"), slot2}));
    QCOMPARE(run.env_no, qint16(2));
    QCOMPARE(run.item_file, QStringLiteral("env002.zvl"));
    QCOMPARE(run.data_file, slot2);
    // Each letter given to patternFile counts as one record, D as well as L: "LD" gives 2, "L"
    // gives 1 and a newly created file 0.
    QCOMPARE(run.rec_count, recCount);
    QCOMPARE(run.dsp_no, 0);
    QVERIFY(run.data_handle.isOpen() && !run.data_handle.isReadOnly());
    QCOMPARE(folder.read(slot2), before == "<none>" ? QByteArray() : before);
}

void TestEnvironmentCommands::setDataRefused_data()
{
    QTest::addColumn<QString>("slot2");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // the whole message, or its start when it ends in "..."
    QTest::newRow("no data file named")
        << QString() << QString()
        << QStringLiteral("Cannot set environment 2: no data file is named for it under HP DATA "
                          "FILE\nThe environment was not changed.");
    QTest::newRow("path through a file")
        << QStringLiteral("env001.zvl/x.dat") << QString()
        << QStringLiteral("Cannot open data file \"env001.zvl/x.dat\": Not a directory\nThe "
                          "environment was not changed.");
    QTest::newRow("in use by another copy")
        << QStringLiteral("b.dat") << QStringLiteral("lock")
        << QStringLiteral("Data file \"b.dat\" is in use by another copy of FELDO ZORVAL\nThe "
                          "environment was not changed.");
    QTest::newRow("env.dat cannot be written, new file removed again")
        << QStringLiteral("new.dat") << QStringLiteral("env.dat folder")
        << QStringLiteral("Cannot write environment file \"env.dat\": ...");
}

// A refused SET DATA changes nothing: not env.dat, not the folder, not the run state.
void TestEnvironmentCommands::setDataRefused()
{
    QFETCH(QString, slot2);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    WorkFolder folder;
    writeFolder(folder, slot2);
    int other = -1;
    if (setup == QLatin1String("lock")) {
        folder.write(slot2, patternFile("LL"));
        // flock belongs to the open file, not to the process, so this second descriptor stands in
        // for another copy of the program although the test holds it itself. It must stay open
        // until the command has returned, since closing it drops the lock.
        other = ::open(QFile::encodeName(folder.path(slot2)).constData(), O_RDWR);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    }
    // A folder named env.dat can be neither opened for writing nor replaced by a file. Unlike
    // permission bits, this also stops a test run as root.
    if (setup == QLatin1String("env.dat folder")) {
        QVERIFY(QFile::remove(folder.path(envName)));
        QVERIFY(QDir(folder.path()).mkdir(envName));
    }
    Opened opened(folder);
    RunState& run = opened.run;
    run.dsp_no = 1;
    // Taken after the lock file or the env.dat folder is in place, so that only the command's own
    // changes count. In the new.dat row it holds no new.dat, so a file left behind by the failed
    // command would fail the comparison.
    const auto before = snapshot(folder);

    const commands::SetDataOutcome outcome = commands::set_data(run, tableFor(slot2, 2));

    QVERIFY(outcome.refused);
    const QString text = messages::environmentNotChanged(*outcome.refused);
    // Three dots mean that the system's reason is left open. chopped(3) takes them off, and the
    // text must then begin with the rest and still end with the closing sentence.
    if (message.endsWith(QLatin1String("...")))
        QVERIFY2(text.startsWith(message.chopped(3)) && text.endsWith(QLatin1String("changed.")),
                 qPrintable(text));
    else
        QCOMPARE(text, message);
    QCOMPARE(snapshot(folder), before);
    QCOMPARE(run.env_no, qint16(0));
    QCOMPARE(run.data_file, folder.path(QStringLiteral("sites.dat")));
    QCOMPARE(run.rec_count, 1);
    QCOMPARE(run.dsp_no, 1);
    if (other >= 0)
        ::close(other);
}

void TestEnvironmentCommands::entry_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("setup");
    // An empty value means that the file exists with no bytes, which is what a newly created one
    // must look like.
    QTest::addColumn<QByteArray>("after"); // the named file's bytes after, "<none>" for no file
    QTest::addColumn<QString>("message");  // empty: entered
    QTest::newRow("missing file is created")
        << QStringLiteral("new.dat") << QString() << QByteArray() << QString();
    QTest::newRow("existing file is kept")
        << QStringLiteral("b.dat") << QStringLiteral("b.dat") << patternFile("LD") << QString();
    QTest::newRow("the open data file")
        << QStringLiteral("sites.dat") << QString() << patternFile("L") << QString();
    QTest::newRow("a folder") << QStringLiteral("sub") << QStringLiteral("sub")
                              << QByteArray("<dir>")
                              << QStringLiteral("Cannot create data file \"sub\": Is a directory");
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << QStringLiteral("fifo")
                            << QByteArray("<fifo>")
                            << QStringLiteral("Cannot use \"fifo\" as a data file: Not a regular "
                                              "file");
    QTest::newRow("path through a file")
        << QStringLiteral("env001.zvl/x.dat") << QString() << QByteArray("<none>")
        << QStringLiteral("Cannot create data file \"env001.zvl/x.dat\": Not a directory");
    QTest::newRow("env.dat cannot be written, new file removed again")
        << QStringLiteral("new.dat") << QStringLiteral("env.dat folder") << QByteArray("<none>")
        << QStringLiteral("Cannot write environment file \"env.dat\": ...");
}

void TestEnvironmentCommands::entry()
{
    QFETCH(QString, path);
    QFETCH(QString, setup);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);
    WorkFolder folder;
    writeFolder(folder, QString());
    if (setup == QLatin1String("b.dat"))
        folder.write(path, patternFile("LD"));
    if (setup == QLatin1String("sub"))
        QVERIFY(QDir(folder.path()).mkdir(path));
    // Opening a FIFO for reading or writing alone can wait until the other end is opened, so a
    // command that did not look at the file type first could hang here.
    if (setup == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(folder.path(path)).constData(), 0600), 0);
    if (setup == QLatin1String("env.dat folder")) {
        QVERIFY(QFile::remove(folder.path(envName)));
        QVERIFY(QDir(folder.path()).mkdir(envName));
    }
    Opened opened(folder);
    const QByteArray envBefore = folder.read(envName);
    EnvTable table = tableFor(QString(), 1);
    // entry() changes the table it is given, so a copy is needed to show that a failure leaves its
    // data paths alone.
    const EnvTable tableBefore = table;

    const auto error = commands::entry(table, 3, path, opened.run.data_handle);

    if (message.isEmpty()) {
        // The condition inside the message keeps an empty error from being dereferenced when the
        // command succeeded.
        QVERIFY2(!error, error ? qPrintable(messages::text(*error)) : "");
        QCOMPARE(table.data_path[2], path);
        // Entering a path for slot 3 also makes 3 the selected slot in env.dat, although the table
        // came in with slot 1 selected.
        QCOMPARE(folder.read(envName),
                 envDat(3, {}, {QStringLiteral("sites.dat"), QString(), path}));
    } else {
        QVERIFY(error);
        const QString text = messages::text(*error);
        if (message.endsWith(QLatin1String("...")))
            QVERIFY2(text.startsWith(message.chopped(3)), qPrintable(text));
        else
            QCOMPARE(text, message);
        QCOMPARE(table.data_path, tableBefore.data_path);
        QCOMPARE(folder.read(envName), envBefore);
    }
    const QFileInfo named(folder.path(path));
    const QByteArray kept = !named.exists()   ? QByteArray("<none>")
                            : named.isDir()   ? QByteArray("<dir>")
                            : !named.isFile() ? QByteArray("<fifo>")
                                              : folder.read(path);
    QCOMPARE(kept, after);
    // ENTRY never switches the running program's environment.
    QCOMPARE(opened.run.env_no, qint16(0));
    QCOMPARE(opened.run.data_file, folder.path(QStringLiteral("sites.dat")));
}

void TestEnvironmentCommands::deleteFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // empty: deleted
    QTest::newRow("a file") << QStringLiteral("a.txt") << QStringLiteral("a.txt") << QString();
    QTest::newRow("a name with * and ?")
        << QStringLiteral("a*?.txt") << QStringLiteral("a*?.txt") << QString();
    // Only the link's own name may vanish. The snapshot also holds the bytes of sites.dat, so
    // deleting the target instead would show.
    QTest::newRow("a link to the data file, which stays")
        << QStringLiteral("link") << QStringLiteral("link") << QString();
    QTest::newRow("missing") << QStringLiteral("gone.txt") << QString()
                             << QStringLiteral("Cannot delete \"gone.txt\": No such file or "
                                               "directory");
    QTest::newRow("empty name") << QString() << QString()
                                << QStringLiteral("Cannot delete \"\": No such file or directory");
    QTest::newRow("a folder") << QStringLiteral("sub") << QStringLiteral("sub")
                              << QStringLiteral("Cannot delete \"sub\": Is a directory");
    // The open handle has the full path and the command gets "./sites.dat", so comparing the two
    // names as text would not find them to be the same file.
    QTest::newRow("the data file in use, spelled otherwise")
        << QStringLiteral("./sites.dat") << QString()
        << QStringLiteral("Cannot delete \"./sites.dat\": it is the data file in use (%1).");
}

void TestEnvironmentCommands::deleteFile()
{
    QFETCH(QString, path);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    WorkFolder folder;
    writeFolder(folder, QString());
    // Any other setup that is not empty names a plain file to create, and in those rows it equals
    // `path`.
    if (setup == QLatin1String("sub"))
        QVERIFY(QDir(folder.path()).mkdir(path));
    else if (setup == QLatin1String("link"))
        QVERIFY(QFile::link(folder.path(QStringLiteral("sites.dat")), folder.path(path)));
    else if (!setup.isEmpty())
        folder.write(path, "x");
    Opened opened(folder);
    // After a deletion exactly one name is taken out of this copy; after a refusal it is compared
    // as it stands. Either way a change to another file fails the row.
    auto expected = snapshot(folder);

    const auto error = commands::delete_file(path, opened.run.data_handle);

    if (message.isEmpty()) {
        QVERIFY2(!error, error ? qPrintable(messages::text(*error)) : "");
        expected.remove(path);
    } else {
        QVERIFY(error);
        // The full path depends on the working folder, so it is filled in at run time. arg() is
        // called only where there is a %1, since Qt prints a warning when no place marker is left.
        QCOMPARE(messages::text(*error), message.contains(QLatin1String("%1"))
                                             ? message.arg(opened.run.data_handle.path())
                                             : message);
    }
    QCOMPARE(snapshot(folder), expected);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEnvironmentCommands)
#include "tst_environment_commands.moc"
