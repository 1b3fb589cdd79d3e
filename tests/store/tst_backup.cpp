/*
 * Runs the backup functions and SafetyNet on real files in temporary folders, with the current day
 * supplied by the test. The lower-level tests call copyWhole and rotate directly. The others
 * follow the order used around a data file write: open the net on an opened DataFile, call
 * backUpBeforeWrite, write the slot, then finishBackup, after which the day's copy can be checked.
 * Failures are provoked with a blocked folder, a file size limit and a locked data file, and the
 * tests check both the message told and what is left on disk.
 */
#include "store/backup.h"
#include "store/data_file.h"
#include "store/safety_net.h"
#include "store/store_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bytes for `count` whole slots. The count is widened before the multiplication, so the product is
// computed as qsizetype.
QByteArray slotsOf(int count, char fill)
{
    return QByteArray(qsizetype(count) * slot::Size, fill);
}

// The day every backup is named after, as the test sets it.
QDate testDay = QDate(2026, 12, 20);

} // namespace

// The tests share only testDay. One that needs another day assigns it and need not put it back,
// since init() does so before the next test.
class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The lambda reads testDay each time it is called, so assigning the variable is enough to
        // change the day in the middle of a test.
        backup::setToday([] { return testDay; });
    }
    void cleanupTestCase() { backup::setToday({}); }
    // Qt Test calls this before each test function and again before each data row.
    void init() { testDay = QDate(2026, 12, 20); }

    void copyIsWholeAndNamedAfterTheDay();
    void firstWriteOfEachDay_data();
    void firstWriteOfEachDay();
    void aWeekOfDailyUseKeepsSeven();
    void rotationTouchesOnlyCopiesOfThatFile();
    void failingBackupFolder_data();
    void failingBackupFolder();
    void fullDiskLeavesNoPartOfACopy();
    void readOnlyCopyMakesNoBackup();
};

void TestBackup::copyIsWholeAndNamedAfterTheDay()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("sites.dat"));
    QByteArray bytes = slotsOf(3, 'x');
    // One byte outside ASCII among the x's, so a copy passed through a text conversion would not
    // compare equal.
    bytes[400] = '\xff';
    putFile(source, bytes);
    const QString folder = backup::folderFor(source);
    QCOMPARE(folder, dir.filePath(QStringLiteral("backup")));
    QCOMPARE(backup::nameFor(source, testDay), QStringLiteral("sites.dat.2026-12-20"));
    // Receives the progress of the copy and must end at the full size. The second copy below
    // passes nullptr instead: the counter is optional.
    std::atomic<qint64> done{0};
    reported::Told message;
    QVERIFY2(
        backup::copyWhole(source, folder, QStringLiteral("sites.dat.2026-12-20"), &done, message),
        qPrintable(message));
    QCOMPARE(fileBytes(folder + QStringLiteral("/sites.dat.2026-12-20")), bytes);
    QCOMPARE(done.load(), qint64(bytes.size()));
    // The temporary file of a copy cut short goes with the next copy of that name; other files
    // stay.
    putFile(folder + QStringLiteral("/.sites.dat.2026-12-20.Ab3xYz"), "half");
    // Shares the temporary file's prefix but not its six-character ending, so the cleanup must
    // leave it alone.
    putFile(folder + QStringLiteral("/.sites.dat.2026-12-20.notes.txt"), "mine");
    // The day's name already exists from the first copy, so this also shows that an existing copy
    // can be replaced.
    QVERIFY(backup::copyWhole(source, folder, QStringLiteral("sites.dat.2026-12-20"), nullptr,
                              message));
    // Does two jobs: remove() fails if the file is gone, which proves it was spared, and it clears
    // the folder for the exact listing below.
    QVERIFY(QFile::remove(folder + QStringLiteral("/.sites.dat.2026-12-20.notes.txt")));
    // No temporary file is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("sites.dat.2026-12-20")});
}

void TestBackup::firstWriteOfEachDay_data()
{
    QTest::addColumn<QList<int>>("daysOfWrites"); // day of December of each write
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two writes in a day")
        << QList<int>{20, 20} << QStringList{QStringLiteral("2026-12-20")};
    QTest::newRow("day change") << QList<int>{20, 20, 21}
                                << QStringList{QStringLiteral("2026-12-20"),
                                               QStringLiteral("2026-12-21")};
    // The 21st and 22nd get no copy: a day without a write leaves a gap.
    QTest::newRow("a day without writes")
        << QList<int>{20, 23}
        << QStringList{QStringLiteral("2026-12-20"), QStringLiteral("2026-12-23")};
}

void TestBackup::firstWriteOfEachDay()
{
    QFETCH(QList<int>, daysOfWrites);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString dataPath = dir.filePath(QStringLiteral("sites.dat"));
    const QString envPath = dir.filePath(QStringLiteral("env.dat"));
    const QString itemPath = dir.filePath(QStringLiteral("env001.zvl"));
    putFile(dataPath, slotsOf(2, 'a'));
    putFile(envPath, "env\r\n");
    putFile(itemPath, "items\r\n");
    DataFile file;
    reported::Told message;
    QCOMPARE(file.open(dataPath, message), DataFile::OpenResult::Opened);
    SafetyNet net;
    net.open(file, SafetyLimits{}, nullptr);
    // No day of a month is 0, so the first write always counts as the start of a new day.
    int previousDay = 0;
    for (int write = 0; write < daysOfWrites.size(); ++write) {
        const int day = daysOfWrites[write];
        testDay = QDate(2026, 12, day);
        reported::Told warning;
        // Read before the backup and the write, so this is the state a copy begun now must hold.
        const QByteArray before = fileBytes(dataPath);
        net.backUpBeforeWrite(file, {envPath, itemPath}, warning);
        QVERIFY2(warning.isEmpty(), qPrintable(warning));
        // The write goes on once the copy's bytes are read; the copy is finished after it.
        SiteRecord record;
        // The address changes with the write number, so each write to slot 1 alters the file. The
        // inequality below depends on that.
        record.setAddress(QStringLiteral("http://write%1.example/").arg(write));
        QVERIFY(file.write(1, record, message));
        net.finishBackup(warning);
        QVERIFY2(warning.isEmpty(), qPrintable(warning));
        // The day's copy holds the file as it was before the day's first write.
        const QString copy = dir.filePath(QStringLiteral("backup/sites.dat.") +
                                          testDay.toString(QStringLiteral("yyyy-MM-dd")));
        // With writes on 20, 20 and 21, the first and third must find a copy equal to `before`. At
        // the second, `before` already contains the first write while the copy does not, so
        // equality would mean the copy had been made again.
        if (day != previousDay)
            QCOMPARE(fileBytes(copy), before);
        else
            QVERIFY(fileBytes(copy) != before);
        previousDay = day;
    }
    QStringList dataCopies;
    for (const QString& date : expected)
        dataCopies << QStringLiteral("sites.dat.") + date;
    QCOMPARE(backup::copiesOf(dir.filePath(QStringLiteral("backup")), QStringLiteral("sites.dat")),
             dataCopies);
    // The env and item files given to backUpBeforeWrite are copied under the same date. They never
    // change here, so checking the last day's copies is enough.
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("backup/env.dat.")) + expected.back()),
             QByteArray("env\r\n"));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("backup/env001.zvl.")) + expected.back()),
             QByteArray("items\r\n"));
    // A later run of the program on a day that has its copy makes no other.
    const QString copy = dir.filePath(QStringLiteral("backup/sites.dat.")) + expected.back();
    const QByteArray kept = fileBytes(copy);
    net.open(file, SafetyLimits{}, nullptr);
    net.backUpBeforeWrite(file, {}, nullptr);
    QCOMPARE(fileBytes(copy), kept);
}

void TestBackup::aWeekOfDailyUseKeepsSeven()
{
    QTemporaryDir dir;
    const QString dataPath = dir.filePath(QStringLiteral("sites.dat"));
    // Starts with no slots at all, so the write of day d to slot d adds exactly one, and the slot
    // count tells which day a copy belongs to.
    putFile(dataPath, QByteArray());
    DataFile file;
    reported::Told message;
    QCOMPARE(file.open(dataPath, message), DataFile::OpenResult::Opened);
    SafetyNet net;
    net.open(file, SafetyLimits{}, nullptr);
    for (int day = 1; day <= 9; ++day) {
        testDay = QDate(2026, 12, day);
        net.backUpBeforeWrite(file, {}, nullptr);
        SiteRecord record;
        record.setAddress(QStringLiteral("http://day%1.example/").arg(day));
        QVERIFY(file.write(day, record, message));
    }
    // Called once, after the loop, so that the ninth day's copy is complete before the folder is
    // listed.
    net.finishBackup(nullptr);
    const QString folder = dir.filePath(QStringLiteral("backup"));
    const QStringList copies = backup::copiesOf(folder, QStringLiteral("sites.dat"));
    // Nine days give nine copies; the two oldest, of the 1st and 2nd, have been rotated out, which
    // leaves the 3rd to the 9th.
    QCOMPARE(copies.size(), 7);
    QCOMPARE(copies.front(), QStringLiteral("sites.dat.2026-12-03"));
    QCOMPARE(copies.back(), QStringLiteral("sites.dat.2026-12-09"));
    // Each is a whole data file as it stood before that day's first write: day d's copy holds
    // d - 1 slots.
    for (int day = 3; day <= 9; ++day) {
        DataFile copy;
        // Pads the day to two digits: 3 becomes 03, as in the copies' names.
        const QString path =
            folder + QStringLiteral("/sites.dat.2026-12-%1").arg(day, 2, 10, QLatin1Char('0'));
        // Any result but Failed will do, since the copy is only read.
        QVERIFY(copy.open(path, message) != DataFile::OpenResult::Failed);
        QCOMPARE(copy.slotCount(), day - 1);
    }
}

void TestBackup::rotationTouchesOnlyCopiesOfThatFile()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Four names are dated copies of sites.dat, from the 1st to the 4th; keeping two removes the
    // 1st and 2nd. The rest must stay: one has no date, one has month 13, and two belong to other
    // files, of which other.dat's copy is older than any removed.
    const QStringList names{
        QStringLiteral("sites.dat.2026-12-01"), QStringLiteral("sites.dat.2026-12-02"),
        QStringLiteral("sites.dat.2026-12-03"), QStringLiteral("sites.dat.notes"),
        QStringLiteral("sites.dat.2026-13-01"), QStringLiteral("sites.data.2026-12-01"),
        QStringLiteral("other.dat.2026-11-01"), QStringLiteral("sites.dat.2026-12-04")};
    for (const QString& name : names)
        putFile(dir.filePath(name), "x");
    reported::Told message;
    QVERIFY(backup::rotate(folder, QStringLiteral("sites.dat"), 2, message));
    QStringList left = QDir(folder).entryList(QDir::Files);
    // Puts the names in plain string order, the order in which the expected list is written.
    left.sort();
    QCOMPARE(
        left,
        QStringList({QStringLiteral("other.dat.2026-11-01"), QStringLiteral("sites.dat.2026-12-03"),
                     QStringLiteral("sites.dat.2026-12-04"), QStringLiteral("sites.dat.2026-13-01"),
                     QStringLiteral("sites.dat.notes"), QStringLiteral("sites.data.2026-12-01")}));
}

void TestBackup::failingBackupFolder_data()
{
    QTest::addColumn<QString>("blocker"); // what stands where the folder should be
    QTest::addColumn<bool>("slotWrite");  // the copy made beside the write
    QTest::addColumn<bool>("toldBefore"); // known before the write goes on, always
    QTest::newRow("a regular file named backup") << QStringLiteral("backup") << false << true;
    QTest::newRow("a regular file named backup, beside a slot write")
        << QStringLiteral("backup") << true << true;
    // Here the backup folder itself can be used, but a folder holds the name the finished copy
    // must take, so the failure comes at the final rename.
    QTest::newRow("the day's name taken by a folder")
        << QStringLiteral("backup/sites.dat.2026-12-21") << false << false;
    QTest::newRow("the day's name taken by a folder, beside a slot write")
        << QStringLiteral("backup/sites.dat.2026-12-21") << true << false;
}

void TestBackup::failingBackupFolder()
{
    QFETCH(QString, blocker);
    QFETCH(bool, slotWrite);
    QFETCH(bool, toldBefore);
    QTemporaryDir dir;
    const QString dataPath = dir.filePath(QStringLiteral("sites.dat"));
    putFile(dataPath, slotsOf(1, 'a'));
    // For the rows with a deeper path, mkpath creates both the backup folder and the folder that
    // takes the copy's name.
    if (blocker == QStringLiteral("backup"))
        putFile(dir.filePath(blocker), "not a folder");
    else
        QVERIFY(QDir().mkpath(dir.filePath(blocker)));
    DataFile file;
    reported::Told message;
    QCOMPARE(file.open(dataPath, message), DataFile::OpenResult::Opened);
    SafetyNet net;
    net.open(file, SafetyLimits{}, nullptr);
    // Must be the 21st, the date in the blocking folder's name; on another day that name would not
    // be in the way.
    testDay = QDate(2026, 12, 21);
    reported::Told warning;
    net.backUpBeforeWrite(file, {}, warning, slotWrite);
    // A folder that cannot be made is known before the write; a rename that fails, after it.
    // (A rename that fails may be known by then too, when the copy was quick.)
    if (toldBefore)
        QVERIFY2(!warning.isEmpty(), "the folder's failure was not told before the write");
    // Reports the slot write as done although nothing was written, so the data file can be
    // compared with its first content further down.
    net.slotWritten();
    // Asks for the outcome only if none was told yet, so `warning` keeps the message whichever
    // call gave it.
    if (warning.isEmpty())
        net.finishBackup(warning);
    QVERIFY2(warning.startsWith(QStringLiteral("Cannot back up")), qPrintable(warning));
    QVERIFY2(warning.contains(QStringLiteral("not told again today")), qPrintable(warning));
    // Told once a day, even when the file is opened again (SET DATA) and the copy tried again.
    reported::Told again;
    net.open(file, SafetyLimits{}, nullptr);
    net.backUpBeforeWrite(file, {}, again);
    net.finishBackup(again);
    QVERIFY2(again.isEmpty(), qPrintable(again));
    QCOMPARE(fileBytes(dataPath), slotsOf(1, 'a'));
    // Only the blocked folder fails on every day. In the other rows the taken name is that of the
    // 21st, and a copy on the 22nd would find its own name free.
    if (blocker == QStringLiteral("backup")) {
        QCOMPARE(fileBytes(dir.filePath(blocker)), QByteArray("not a folder"));
        // The next day's failure is told again.
        testDay = QDate(2026, 12, 22);
        net.backUpBeforeWrite(file, {}, again);
        net.finishBackup(again);
        QVERIFY(!again.isEmpty());
    }
}

void TestBackup::fullDiskLeavesNoPartOfACopy()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("sites.dat"));
    putFile(source, slotsOf(40, 'q'));
    const QString folder = dir.filePath(QStringLiteral("backup"));
    QVERIFY(QDir().mkdir(folder));
    // An older copy under the very name to be written: it may be replaced only by a complete new
    // one.
    putFile(folder + QStringLiteral("/sites.dat.2026-12-20"), "yesterday's copy");
    // The child reports through its exit status alone, so the checks are folded into one bool. 0
    // means that the copy failed, as it must, and that the message names the source.
    const int status = inChild([&] {
        // Without the limit the copy would succeed and prove nothing, so a failure to set it ends
        // the child with status 1.
        if (!fillDiskAt(5000))
            return false;
        reported::Told message;
        return !backup::copyWhole(source, folder, QStringLiteral("sites.dat.2026-12-20"), nullptr,
                                  message) &&
               message.contains(source);
    });
    QCOMPARE(status, 0);
    // The older copy of that name stays; nothing half-written is left.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("sites.dat.2026-12-20")});
    QCOMPARE(fileBytes(folder + QStringLiteral("/sites.dat.2026-12-20")),
             QByteArray("yesterday's copy"));
}

void TestBackup::readOnlyCopyMakesNoBackup()
{
    QTemporaryDir dir;
    const QString dataPath = dir.filePath(QStringLiteral("sites.dat"));
    putFile(dataPath, slotsOf(1, 'a'));
    // Has to stay open to the end of the test: its lock is what makes the second open read-only.
    DataFile first;
    reported::Told message;
    QCOMPARE(first.open(dataPath, message), DataFile::OpenResult::Opened);
    // A second copy of the program finds the file locked.
    DataFile second;
    QCOMPARE(second.open(dataPath, message), DataFile::OpenResult::OpenedReadOnly);
    SafetyNet net;
    net.open(second, SafetyLimits{}, nullptr);
    net.backUpBeforeWrite(second, {}, nullptr);
    // Neither a journal nor even an empty backup folder may appear for a file opened read-only.
    QVERIFY(!net.journalIfOpen().isOpen());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("backup"))));
}

// These tests need no windows, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
