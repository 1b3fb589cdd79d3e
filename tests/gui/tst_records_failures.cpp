// Record commands when the data file cannot be used: none open, open read-only, replaced or cut
// behind the program's back. Nothing stored changes, the window keeps what was typed, and a
// warning names the file.

#include "gui_fixture.h"
#include "ui/main/del_form.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Relative name, as the program and its warnings give it; folder.path() turns it into the full
// path where a test itself touches the file.
const QString dataName = QStringLiteral("sites.dat");

// Box 5 is toggled by the click, so it must be clear beforehand. The texts are later compared
// whole, so typing has to replace what a shown record left in boxes 1 and 3.
void enter(Program& program)
{
    program.type(1, QStringLiteral("http://typed/"));
    program.type(3, QStringLiteral("note"));
    QTest::mouseClick(program.check(5), Qt::LeftButton);
}

// A failed QCOMPARE leaves only this helper, not the test that called it, but the test is still
// recorded as failed. Box 3 stands for the fields that hold no address, box 5 for the ticks.
void verifyEntryKept(Program& program)
{
    QCOMPARE(program.text(1)->text(), QStringLiteral("http://typed/"));
    QCOMPARE(program.text(3)->text(), QStringLiteral("note"));
    QVERIFY(program.check(5)->isChecked());
}

// Carries out one command by the word in the test row. Any word not matched here falls through to
// the deletion, so a new command needs its own branch before the last one.
void run(Program& program, const QString& command)
{
    if (command == QLatin1String("next"))
        QTest::mouseClick(program.button(2), Qt::LeftButton);
    else if (command == QLatin1String("back"))
        QTest::mouseClick(program.button(3), Qt::LeftButton);
    else if (command == QLatin1String("append"))
        QTest::mouseClick(program.button(1), Qt::LeftButton);
    else if (command == QLatin1String("update"))
        program.shortcut(Qt::Key_U);
    else {
        // Deleting takes two steps: button 4 brings up the question, and Command1 in that form
        // confirms it. Without the second click no deletion would be attempted and no refusal
        // could be seen.
        QTest::mouseClick(program.button(4), Qt::LeftButton);
        QTest::mouseClick(
            program.app.del_form()->findChild<QPushButton*>(QStringLiteral("Command1")),
            Qt::LeftButton);
    }
}

// The command serves as the row's name too, so a failure report shows which command it was.
void addCommandRows(const QStringList& commands)
{
    QTest::addColumn<QString>("command");
    for (const QString& command : commands)
        QTest::newRow(qPrintable(command)) << command;
}

} // namespace

// Qt Test calls each "_data" slot first and then runs the slot of the same name once for every
// row. Each row builds its own folder and its own Program, so no row depends on another.
class TestRecordsFailures : public QObject {
    Q_OBJECT
private slots:
    void noDataFile_data();
    void noDataFile();
    void readOnly_data();
    void readOnly();
    void replacedFile_data();
    void replacedFile();
    void cutFile_data();
    void cutFile();
};

void TestRecordsFailures::noDataFile_data()
{
    QTest::addColumn<QString>("dataPath");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("named");
    const QStringList commands{QStringLiteral("next"), QStringLiteral("back"),
                               QStringLiteral("append"), QStringLiteral("update"),
                               QStringLiteral("delete")};
    // Two kinds of unusable path times five commands make ten rows. The second path runs through
    // env001.zvl, which the test writes as an ordinary file, so nothing can be opened or created
    // beneath it. With an empty path there is no name to quote, so a fixed sentence is expected
    // instead.
    for (const QString& command : commands) {
        QTest::addRow("empty data path / %s", qPrintable(command))
            << QString() << command << QStringLiteral("No data file is named");
        QTest::addRow("path through a file / %s", qPrintable(command))
            << QStringLiteral("env001.zvl/sites.dat") << command
            << QStringLiteral("\"env001.zvl/sites.dat\"");
    }
}

void TestRecordsFailures::noDataFile()
{
    QFETCH(QString, dataPath);
    QFETCH(QString, command);
    QFETCH(QString, named);
    WorkFolder folder;
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {dataPath}));
    // The item entry file has to exist: a missing one is told at start-up as well, and the count
    // of one warning below would no longer hold.
    folder.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("T")));
    // Taken before the program starts and compared at the end, so a data file, backup or journal
    // created by a refused command would show up as an extra entry.
    const QStringList files =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    QCOMPARE(program.app.warnings().size(), 1); // told at start-up
    enter(program);

    run(program, command);

    // The command warns again although start-up has already told the same trouble: one warning
    // before, two now.
    QCOMPARE(program.app.warnings().size(), 2);
    QVERIFY2(program.app.warnings().last().contains(named),
             qPrintable(program.app.warnings().last()));
    QCOMPARE(program.app.run.dsp_no, 0);
    QCOMPARE(program.app.run.rec_count, 0);
    QCOMPARE(program.app.beepCount(), 0);
    verifyEntryKept(program);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), files);
}

void TestRecordsFailures::readOnly_data()
{
    addCommandRows({QStringLiteral("append"), QStringLiteral("update"), QStringLiteral("delete")});
}

// Another copy of the program holds the file: browsing works, writing is refused.
void TestRecordsFailures::readOnly()
{
    QFETCH(QString, command);
    WorkFolder folder;
    folder.writeStandard();
    // Slot 2 is deleted, so two steps forward from the start show slot 1 and then slot 3.
    const QByteArray bytes = patternFile("LDL");
    folder.write(dataName, bytes);
    // A flock lock belongs to the open file description, not to the process. The program's own
    // open of the file therefore meets this lock as it would one held by another process. It must
    // be taken before the program starts and stay held until the end.
    const int other = ::open(QFile::encodeName(folder.path(dataName)).constData(), O_RDWR);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    QVERIFY(program.app.run.data_handle.isReadOnly());
    // Start-up gives one warning and browsing adds none, so a second one can only come from the
    // command.
    QCOMPARE(program.app.warnings().size(), 1);
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QCOMPARE(program.app.run.dsp_no, 3);
    QCOMPARE(program.app.warnings().size(), 1);
    enter(program);

    run(program, command);

    QCOMPARE(program.app.warnings().size(), 2);
    QVERIFY(program.app.warnings().last().contains(QStringLiteral("read-only")));
    // The file may be named by its full path or by the quoted name; either tells the user which
    // file is meant.
    QVERIFY(program.app.warnings().last().contains(folder.path(dataName)) ||
            program.app.warnings().last().contains(QStringLiteral("\"sites.dat\"")));
    QCOMPARE(folder.read(dataName), bytes);
    QCOMPARE(program.app.run.dsp_no, 3);
    QCOMPARE(program.app.run.rec_count, 3);
    verifyEntryKept(program);
    ::close(other);
}

void TestRecordsFailures::replacedFile_data()
{
    addCommandRows({QStringLiteral("append"), QStringLiteral("update"), QStringLiteral("delete")});
}

// Another program replaced the file: the write is refused and the new file stays as it is.
void TestRecordsFailures::replacedFile()
{
    QFETCH(QString, command);
    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile("LD");
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QCOMPARE(program.app.run.dsp_no, 1);
    enter(program);
    // The replacement has the same bytes and length as the file it displaces. Only the identity of
    // the file differs, so a comparison of size or contents would not notice the change.
    folder.write(QStringLiteral("replacement"), bytes);
    // rename puts the new file under the old name in one step, while a handle opened earlier goes
    // on referring to the old file.
    QVERIFY(::rename(QFile::encodeName(folder.path(QStringLiteral("replacement"))).constData(),
                     QFile::encodeName(folder.path(dataName)).constData()) == 0);
    // Kept after browsing and before the command, so the REC and DSP figures in the title are
    // known to stay put.
    const QString title = program.main->windowTitle();

    run(program, command);

    QCOMPARE(program.app.warnings().size(), 1);
    QVERIFY2(program.app.warnings().last().contains(QStringLiteral("\"sites.dat\"")),
             qPrintable(program.app.warnings().last()));
    QCOMPARE(folder.read(dataName), bytes);
    QCOMPARE(program.app.run.dsp_no, 1);
    QCOMPARE(program.app.run.rec_count, 2);
    QCOMPARE(program.main->windowTitle(), title);
    verifyEntryKept(program);
    // A refused deletion leaves the question up, to be answered again or cancelled.
    if (command == QLatin1String("delete"))
        QVERIFY(program.app.del_form()->isVisible());
}

void TestRecordsFailures::cutFile_data()
{
    // Moving to another record is refused here as well as writing, unlike with a read-only file.
    addCommandRows({QStringLiteral("next"), QStringLiteral("back"), QStringLiteral("append"),
                    QStringLiteral("update")});
}

// Another program cut the file to one slot: reading on would take the missing slots for the end.
void TestRecordsFailures::cutFile()
{
    QFETCH(QString, command);
    WorkFolder folder;
    folder.writeStandard();
    folder.write(dataName, patternFile("LLL"));
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QCOMPARE(program.app.run.dsp_no, 2);
    enter(program);
    // A slot is 24 bytes of flags and three fields of 120, so 384 bytes. The file shrinks from
    // 1152 bytes to one slot while slot 2 is shown; an update of it would write bytes 384 to 767,
    // past the new end.
    QVERIFY(QFile::resize(folder.path(dataName), 384));

    run(program, command);

    QCOMPARE(program.app.warnings().size(), 1);
    QVERIFY2(
        program.app.warnings().last().contains(QStringLiteral("now holds 1 slots instead of 3")),
        qPrintable(program.app.warnings().last()));
    // Nothing is written into the cut file, not even the slot update would write.
    QCOMPARE(folder.read(dataName), patternFile("L"));
    QCOMPARE(program.app.run.dsp_no, 2);
    // The count stays at the 3 slots found when the file was opened; it is not lowered to the 1
    // slot left on disk.
    QCOMPARE(program.app.run.rec_count, 3);
    QCOMPARE(program.app.beepCount(), 0);
    verifyEntryKept(program);
}

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestRecordsFailures)
#include "tst_records_failures.moc"
