/*
 * Provokes faults in real files and compares the result with typed errors and with full message
 * texts spelled out by hand. A test that needs files makes its own temporary folder, puts a
 * one-slot data file there, opens a DataFile and, where journals, redo files or backups are
 * concerned, a SafetyNet on top of it. The calls under test report through a reported::Told or a
 * list of StoreError, which is then checked both as data and as text. The tests share one piece of
 * state, the date that the backup code takes for today, set before the first test and taken back
 * after the last.
 */
#include "store/backup.h"
#include "store/data_file.h"
#include "store/journal.h"
#include "store/safety_net.h"
#include "store/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// Real failures of the data file, its journal, the safety net and the backups, each with what the
// store reports as data and the sentence the user reads, written out.
class TestStoreSentences : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The date becomes part of the backup's file name, so a fixed day lets
        // backupFolderThatIsALink spell out the whole path.
        backup::setToday([] { return QDate(2026, 12, 20); });
    }
    void cleanupTestCase() { backup::setToday({}); }

    void dataFileRefusals();
    void aSecondCopyOpensReadOnly();
    void journalThatCannotBeOpened_data();
    void journalThatCannotBeOpened();
    void journalAndSafetyNetNotOpen();
    void redoFileOfTheWrongLength();
    void backupFolderThatIsALink();
};

namespace {

// Adds the quotes and escapes nothing, so the path must appear in the message exactly as it was
// passed in.
QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

// The steps build on each other: one DataFile is opened, refused several times, has its file
// swapped and is then closed. The same Told serves them all, so each check must come before the
// next call reports into it.
void TestStoreSentences::dataFileRefusals()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    // Exactly one slot, which is why slots 5 and 3 below are out of range and the messages say "it
    // has 1 slots".
    putFile(path, QByteArray(slot::Size, 'a'));
    DataFile file;
    QCOMPARE(file.open(path, nullptr), DataFile::OpenResult::Opened);

    reported::Told told;
    // Slot 1 exists, so only the length, 10 bytes instead of a whole slot, can be the reason for
    // the refusal.
    QVERIFY(!file.writeBytes(1, QByteArray(10, 'x'), told));
    QCOMPARE(told.error().kind, StoreError::Kind::SlotNotWhole);
    QCOMPARE(told.error().slot, 1);
    QCOMPARE(told.error().count, 10);
    QCOMPARE(told, QStringLiteral("Cannot write slot 1 of data file ") + quoted(path) +
                       QStringLiteral(": 10 bytes are not a slot; nothing was written"));

    QVERIFY(!file.write(5, SiteRecord(), told));
    QCOMPARE(told, QStringLiteral("Cannot write slot 5 of data file ") + quoted(path) +
                       QStringLiteral(": it has 1 slots; nothing was written"));

    // An empty batch counts as a failure with a reason of its own, not as a write that had nothing
    // to do.
    QVERIFY(!file.writeBatch({}, -1, DataFile::SlotFill(), told));
    QCOMPARE(told.error().why, StoreError::Why::NoSlots);
    QCOMPARE(told, QStringLiteral("Cannot write data file ") + quoted(path) +
                       QStringLiteral(": no slots to write; nothing was written"));

    // The slot is out of range, so the call has no record to deliver and the test passes null for
    // it.
    QVERIFY(!file.read(3, nullptr, told));
    QCOMPARE(told, QStringLiteral("Cannot read slot 3 of data file ") + quoted(path) +
                       QStringLiteral(": it has 1 slots"));

    // Replaced behind the program's back: the write is refused and says so, the file untouched.
    const QString moved = dir.filePath(QStringLiteral("moved.dat"));
    // A rename leaves the open file as it is: the DataFile still holds the old file, now called
    // moved.dat, while the empty file put at the old path is a different one. A write that went
    // ahead regardless would show up in moved.dat, so that is the file compared at the end.
    QVERIFY(QFile::rename(path, moved));
    putFile(path, QByteArray());
    QVERIFY(!file.write(1, SiteRecord(), told));
    QCOMPARE(told.error().kind, StoreError::Kind::DataFileReplacedBeforeWrite);
    QCOMPARE(told, QStringLiteral("Data file ") + quoted(path) +
                       QStringLiteral(" was removed or replaced by another program; nothing was "
                                      "written."));
    QCOMPARE(fileBytes(moved), QByteArray(slot::Size, 'a'));

    // With the file closed there is no path left to name, and the sentence changes to one without
    // a path.
    file.close();
    QVERIFY(!file.write(1, SiteRecord(), told));
    QCOMPARE(told, QStringLiteral("No data file is open; nothing was written"));
    QCOMPARE(file.open(QString(), told), DataFile::OpenResult::Failed);
    QCOMPARE(told, QStringLiteral("No data file is named for this environment"));
    // The tail of this message is the system's own text for opening a folder as a file.
    QCOMPARE(file.open(dir.path(), told), DataFile::OpenResult::Failed);
    QCOMPARE(told, QStringLiteral("Cannot open data file ") + quoted(dir.path()) +
                       QStringLiteral(": Is a directory"));
}

void TestStoreSentences::aSecondCopyOpensReadOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    putFile(path, QByteArray(slot::Size, 'a'));
    // The first copy must stay open until the end of the test, because its hold on the file is
    // what makes the second one read-only.
    DataFile first;
    QCOMPARE(first.open(path, nullptr), DataFile::OpenResult::Opened);
    DataFile second;
    reported::Told told;
    QCOMPARE(second.open(path, told), DataFile::OpenResult::OpenedReadOnly);
    QCOMPARE(told, QStringLiteral("Data file ") + quoted(path) +
                       QStringLiteral(" is in use by another copy of FELDO ZORVAL; it is open "
                                      "read-only"));
    // Opening read-only was a success with a message; writing through that copy is a failure, with
    // InUse as the reason.
    QVERIFY(!second.write(1, SiteRecord(), told));
    QCOMPARE(told.error().why, StoreError::Why::InUse);
    QCOMPARE(told, QStringLiteral("Data file ") + quoted(path) +
                       QStringLiteral(" is open read-only because another copy of FELDO ZORVAL "
                                      "uses it; nothing was written"));
    QCOMPARE(fileBytes(path), QByteArray(slot::Size, 'a'));
}

// The column "what" picks the obstacle to build at the journal's path, and "why" is the part of
// the sentence that differs between the rows.
void TestStoreSentences::journalThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("why");
    QTest::newRow("symbolic link") << "link"
                                   << "it is a symbolic link";
    QTest::newRow("hard link") << "hard"
                               << "it has another name (a hard link)";
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file";
}

// The safety net opens with its data file; a journal it cannot open is told once, and every
// write waits for it.
void TestStoreSentences::journalThatCannotBeOpened()
{
    QFETCH(QString, what);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    putFile(path, QByteArray(slot::Size, 'a'));
    const QString journal = Journal::pathFor(path);
    const QByteArray native = QFile::encodeName(journal);
    if (what == QLatin1String("link")) {
        // Nothing named "elsewhere" is made, so the link leads nowhere. The expected reason is the
        // link itself, not a missing target.
        QVERIFY(::symlink("elsewhere", native.constData()) == 0);
    } else if (what == QLatin1String("hard")) {
        putFile(journal, QByteArray());
        // The journal is an ordinary empty file here; only its second name, ending in ".other",
        // makes it unacceptable.
        QVERIFY(::link(native.constData(), (native + ".other").constData()) == 0);
    } else {
        // A plain blocking open of a FIFO for reading waits until a writer appears, so code that
        // opened the journal that way would hang here instead of failing.
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    }
    DataFile file;
    QCOMPARE(file.open(path, nullptr), DataFile::OpenResult::Opened);
    SafetyNet net;
    QList<StoreError> warnings;
    net.open(file, SafetyLimits{}, &warnings);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().kind, StoreError::Kind::JournalUnusable);
    // The warning given at opening ends with what follows for the user, that records cannot be
    // written. The later request for the journal gives the same cause without that ending.
    QCOMPARE(messages::text(warnings.first()),
             QStringLiteral("Cannot open the journal ") + quoted(journal) + QStringLiteral(": ") +
                 why + QStringLiteral("; records cannot be written until it can be"));
    reported::Told told;
    // The obstacle is still in place, so asking for the journal fails again for the same reason.
    QVERIFY(!net.journal(told));
    QCOMPARE(told, QStringLiteral("Cannot open the journal ") + quoted(journal) +
                       QStringLiteral(": ") + why);
    net.close();
}

void TestStoreSentences::journalAndSafetyNetNotOpen()
{
    Journal journal;
    reported::Told told;
    journal::Record record;
    // Both images have the full slot length, so the refusal cannot be put down to a malformed
    // record.
    record.before = record.after = QByteArray(slot::Size, ' ');
    QVERIFY(!journal.append(record, told));
    QCOMPARE(told, QStringLiteral("No journal is open"));
    SafetyNet net;
    QVERIFY(!net.journal(told));
    QCOMPARE(told, QStringLiteral("No data file is open for writing"));
}

void TestStoreSentences::redoFileOfTheWrongLength()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    putFile(path, QByteArray(slot::Size, 'a'));
    DataFile file;
    QCOMPARE(file.open(path, nullptr), DataFile::OpenResult::Opened);
    SafetyNet net;
    QList<StoreError> warnings;
    net.open(file, SafetyLimits{}, &warnings);
    QVERIFY(warnings.isEmpty());
    // Puts a file of 5 bytes where redo file 1 belongs. openRedo is told to expect slot::Size
    // bytes and answers -1 on the mismatch. The 384 in the message is slot::Size written out, so a
    // change of the slot size must change this text too.
    putFile(net.redoPath(1), QByteArray(5, 'r'));
    reported::Told told;
    QCOMPARE(net.openRedo(1, slot::Size, told), -1);
    QCOMPARE(told.error().why, StoreError::Why::WrongLength);
    QCOMPARE(told, QStringLiteral("Cannot read ") + quoted(net.redoPath(1)) +
                       QStringLiteral(": it is 5 bytes long instead of 384"));
    // Asks for two slots, 768 bytes from offset 0, of a data file that holds only 384.
    QVERIFY(!net.keepForRedo(2, 0, 2 * slot::Size, told));
    QCOMPARE(told, QStringLiteral("Cannot write ") + quoted(net.redoPath(2)) +
                       QStringLiteral(": the data file is shorter than the journal says"));
    // A refused copy must leave no partial redo file behind, since a later redo could find it.
    QVERIFY(!QFile::exists(net.redoPath(2)));
    net.close();
}

// A backup that cannot be made stops no write; the write after it is told why, once a day.
void TestStoreSentences::backupFolderThatIsALink()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    putFile(path, QByteArray(slot::Size, 'a'));
    const QString folder = backup::folderFor(path);
    // The target /tmp is a real folder, so a backup through the link could work. It is refused
    // because the folder is a link.
    QVERIFY(::symlink("/tmp", QFile::encodeName(folder).constData()) == 0);
    DataFile file;
    QCOMPARE(file.open(path, nullptr), DataFile::OpenResult::Opened);
    SafetyNet net;
    QList<StoreError> warnings;
    net.open(file, SafetyLimits{}, &warnings);
    reported::Told told;
    // Told is looked at only after finishBackup, so the test does not settle which of the two
    // calls reports the failure.
    net.backUpBeforeWrite(file, {}, told);
    net.finishBackup(told);
    QCOMPARE(told.error().kind, StoreError::Kind::BackupNotMade);
    QCOMPARE(told, QStringLiteral("Cannot back up ") + quoted(path) + QStringLiteral(" to ") +
                       quoted(folder + QStringLiteral("/sites.dat.2026-12-20")) +
                       QStringLiteral(": ") + quoted(folder) +
                       QStringLiteral(" is a symbolic link. Today's backup was not made; the "
                                      "record is written all the same, and this is not told "
                                      "again today."));
    net.close();
}

// Supplies a main without a GUI. The moc include after it is needed because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStoreSentences)
#include "tst_store_sentences.moc"
