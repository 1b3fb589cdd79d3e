/*
 * Checks a file of 384-byte slots, numbered from 1, through opening, reading, writing and scanning
 * with DataFile. Slot n starts at byte (n - 1) * 384, and writing the slot just past the last one
 * appends. The write tests lay down exact bytes with putFile and afterwards compare the whole file
 * through fileBytes, so a change outside the addressed slot shows too. Cases that need a second
 * program or a full disk run in a child process, which reports back as a status. init gives each
 * test row a path with no file behind it.
 */
#include "file_fixture.h"
#include "store/data_file.h"
#include "store/store_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A slot built by hand from the layout: 24 flag bytes, then 120 bytes each of address, name and
// comment, all space-filled.
QByteArray slotBytes(const QByteArray& flags, const QByteArray& address)
{
    return fixture::slotBytes(flags, address);
}

QByteArray liveSlot(const QByteArray& address)
{
    return slotBytes(QByteArray(24, '.'), address);
}

// All 24 flags are '?'. The Q slots in scan() show that 23 of them do not make a slot deleted.
QByteArray deletedSlot(const QByteArray& address)
{
    return slotBytes(QByteArray(24, '?'), address);
}

// Sets only flags and address. The tests compare the written slot with liveSlot, so the other
// fields must reach the file as spaces and blank_flags as 24 dots.
SiteRecord recordWithAddress(const QString& address)
{
    SiteRecord record;
    record.setFlags(blank_flags);
    record.setAddress(address);
    return record;
}

} // namespace

class TestDataFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void slotCount_data();
    void slotCount();
    void openCreatesMissingFile();
    void openFailures_data();
    void openFailures();
    void writeMiddleSlot();
    void writeExtends();
    void outOfRange_data();
    void outOfRange();
    void oddLength();
    void failedExtensionRollsBack();
    void removedOrReplaced_data();
    void removedOrReplaced();
    void secondCopyIsReadOnly();
    void scan_data();
    void scan();
    void scanAcrossBlocks();
    void readsFileAfresh();

private:
    // One folder for the whole run, so files and folders made by one row are still there in the
    // next.
    QTemporaryDir m_dir;
    QString m_path;
};

// Qt Test calls this before every row. All rows of a function share one file name, so the file an
// earlier row left has to go first.
void TestDataFile::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(
        QStringLiteral("%1.dat").arg(QString::fromLatin1(QTest::currentTestFunction())));
    QFile::remove(m_path);
}

void TestDataFile::slotCount_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("count");
    // The length over 384 is rounded to the nearest whole number, an exact half to the even one:
    // 192 is 0.5 and gives 0, 576 is 1.5 and gives 2, 960 is 2.5 and gives 2, 1344 is 3.5 and
    // gives 4. At 575 one byte is missing to the half, so the count stays 1.
    const std::pair<qint64, int> rows[] = {{0, 0},   {192, 0},  {384, 1},  {575, 1},  {576, 2},
                                           {960, 2}, {1152, 3}, {1344, 4}, {1345, 4}, {383, 1}};
    for (auto [length, count] : rows)
        QTest::addRow("%lld", length) << length << count;
}

void TestDataFile::slotCount()
{
    QFETCH(qint64, length);
    QFETCH(int, count);
    QCOMPARE(DataFile::slotCountForLength(length), count);
    putFile(m_path, QByteArray(length, 'x'));
    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    QCOMPARE(file.slotCount(), count);
    file.close();
    // Opening and closing must neither pad nor cut a file whose length is no multiple of 384.
    QCOMPARE(QFile(m_path).size(), length);
}

void TestDataFile::openCreatesMissingFile()
{
    DataFile file;
    reported::Told message;
    QCOMPARE(file.open(m_path, message), DataFile::OpenResult::Opened);
    QVERIFY(file.isOpen());
    QVERIFY(!file.isReadOnly());
    QVERIFY(QFile::exists(m_path));
    QCOMPARE(QFile(m_path).size(), 0);
    // A file just created is empty but open, so the count is 0 and not the -1 of a failed open.
    QCOMPARE(file.slotCount(), 0);
}

void TestDataFile::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty path") << QString() << QStringLiteral("No data file is named");
    QTest::newRow("folder") << QStringLiteral("adir")
                            << QStringLiteral("Cannot open data file \"%1\": Is a directory");
    QTest::newRow("missing folder")
        << QStringLiteral("nodir/x.dat")
        << QStringLiteral("Cannot open data file \"%1\": No such file or directory");
    // afile is a plain file, so the path breaks at a component that is not a folder.
    QTest::newRow("through a file")
        << QStringLiteral("afile/x.dat")
        << QStringLiteral("Cannot open data file \"%1\": Not a directory");
}

void TestDataFile::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The result is not checked: from the second row on the folder is already there and mkdir
    // returns false.
    QDir(m_dir.path()).mkdir(QStringLiteral("adir"));
    putFile(m_dir.filePath(QStringLiteral("afile")), "keep");
    // Passing the empty name to filePath would name the temporary folder instead of giving an
    // empty path.
    const QString path = name.isEmpty() ? QString() : m_dir.filePath(name);

    DataFile file;
    reported::Told message;
    QCOMPARE(file.open(path, message), DataFile::OpenResult::Failed);
    QVERIFY(!file.isOpen());
    // -1 tells a file that is not open from an open one without slots.
    QCOMPARE(file.slotCount(), -1);
    // arg() is applied only where the text has a %1, because QString warns when there is no place
    // marker to replace.
    QVERIFY2(
        message.startsWith(expected.contains(QLatin1String("%1")) ? expected.arg(path) : expected),
        qPrintable(message));
    QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("afile"))), QByteArray("keep"));
    // The object may still be called after a failed open; write must simply return false.
    QVERIFY(!file.write(1, SiteRecord(), message));
}

void TestDataFile::writeMiddleSlot()
{
    const QByteArray one = liveSlot("one"), two = liveSlot("two"), three = deletedSlot("three");
    putFile(m_path, one + two + three);
    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    reported::Told message;
    // Slot 2 covers bytes 384 to 767; the slots on both sides must come through unchanged.
    QVERIFY2(file.write(2, recordWithAddress(QStringLiteral("http://new/")), message),
             qPrintable(message));
    QCOMPARE(fileBytes(m_path), one + liveSlot("http://new/") + three);

    SiteRecord back;
    QVERIFY(file.read(2, &back, message));
    // Fields come back at their full width of 120, filled with spaces, so the expected text is
    // fitted the same way.
    QCOMPARE(back.address, SiteRecord::fitField(QStringLiteral("http://new/"), 120));
    QVERIFY(file.read(3, &back, message));
    QVERIFY(is_deleted(back));
}

void TestDataFile::writeExtends()
{
    const QByteArray old = liveSlot("a") + liveSlot("b") + liveSlot("c");
    putFile(m_path, old);
    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    QCOMPARE(file.slotCount(), 3);
    reported::Told message;
    // Slot 4 is one past the count of 3, the only number beyond the end that may be written. The
    // file grows from 1152 to 1536 bytes.
    QVERIFY2(file.write(4, recordWithAddress(QStringLiteral("d")), message), qPrintable(message));
    QCOMPARE(QFile(m_path).size(), 1536);
    QCOMPARE(fileBytes(m_path), old + liveSlot("d"));
    QCOMPARE(file.slotCount(), 4);
}

// With three slots, 1 to 3 can be read and 1 to 4 written. That is why 4 appears only as a read
// and the first write too far is 5.
void TestDataFile::outOfRange_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<int>("n");
    QTest::newRow("read 0") << false << 0;
    QTest::newRow("read -1") << false << -1;
    QTest::newRow("read 4 of 3") << false << 4;
    QTest::newRow("write 0") << true << 0;
    QTest::newRow("write -5") << true << -5;
    QTest::newRow("write 5 of 3") << true << 5;
    // The byte offset of this slot does not fit in 32 bits, so a wrapped offset would land
    // somewhere wrong.
    QTest::newRow("write huge") << true << std::numeric_limits<int>::max();
}

void TestDataFile::outOfRange()
{
    QFETCH(bool, writing);
    QFETCH(int, n);
    const QByteArray old = liveSlot("a") + deletedSlot("b") + liveSlot("c");
    putFile(m_path, old);
    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    reported::Told message;
    // Filled beforehand so that a failed read can be seen to leave the caller's record as it was.
    SiteRecord record = recordWithAddress(QStringLiteral("untouched"));
    const bool ok = writing ? file.write(n, recordWithAddress(QStringLiteral("x")), message)
                            : file.read(n, &record, message);
    QVERIFY(!ok);
    QVERIFY2(message.contains(m_path) && message.contains(QString::number(n)), qPrintable(message));
    QCOMPARE(record.address, SiteRecord::fitField(QStringLiteral("untouched"), 120));
    QCOMPARE(fileBytes(m_path), old);
}

void TestDataFile::oddLength()
{
    // 576 bytes count as two slots; the second is half there.
    const QByteArray first = liveSlot("first");
    // 192 bytes hold the 24 flags, the whole address and the first 48 bytes of the next field.
    const QByteArray half = deletedSlot("half").left(192);
    putFile(m_path, first + half);
    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    QCOMPARE(file.slotCount(), 2);
    QCOMPARE(QFile(m_path).size(), 576);

    SiteRecord record;
    reported::Told message;
    QVERIFY(file.read(2, &record, message));
    QVERIFY(is_deleted(record));
    QCOMPARE(record.address, SiteRecord::fitField(QStringLiteral("half"), 120));
    // 48 of these spaces come from the file; the other 72 stand in for bytes the file does not
    // have.
    QCOMPARE(record.hp_name, QString(120, QLatin1Char(' ')));
    QCOMPARE(fileBytes(m_path), first + half);

    // Slot 3 starts at 768: the gap after the short slot is filled with the spaces it read as.
    QVERIFY2(file.write(3, recordWithAddress(QStringLiteral("third")), message),
             qPrintable(message));
    // 576 + 192 = 768, so slot 2 is whole now. Growing the file by a seek alone would have left
    // zero bytes in the gap.
    QCOMPARE(fileBytes(m_path), first + half + QByteArray(192, ' ') + liveSlot("third"));
}

void TestDataFile::failedExtensionRollsBack()
{
    const QByteArray old = liveSlot("a") + liveSlot("b");
    putFile(m_path, old);
    const QString path = m_path;
    // A full disk, made real: the child may not grow the file past 100 bytes beyond its length.
    const int status = inChild([&] {
        // The limit is 768 + 100 = 868 bytes while slot 3 would end at 1152, so part of the slot
        // can go out before the write is stopped. The limit holds for a whole process, hence the
        // child.
        if (!fillDiskAt(rlim_t(old.size() + 100)))
            return false;
        DataFile file;
        if (file.open(path, nullptr) != DataFile::OpenResult::Opened)
            return false;
        reported::Told message;
        const bool wrote = file.write(3, recordWithAddress(QStringLiteral("c")), message);
        return !wrote &&
               message.startsWith(QStringLiteral("Cannot write data file \"%1\": ").arg(path)) &&
               file.slotCount() == 2;
    });
    QCOMPARE(status, 0);
    // Bytes that went out before the failure must have been cut off again.
    QCOMPARE(fileBytes(m_path), old);
}

void TestDataFile::removedOrReplaced_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("removed") << false;
    QTest::newRow("replaced") << true;
}

void TestDataFile::removedOrReplaced()
{
    QFETCH(bool, replace);
    putFile(m_path, liveSlot("a"));
    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    // On Linux the open file lives on after its name is removed, so a write to it would still
    // succeed and be lost. Only a look at the path can tell.
    QVERIFY(QFile::remove(m_path));
    if (replace)
        putFile(m_path, deletedSlot("other"));

    reported::Told message;
    QVERIFY(!file.write(1, recordWithAddress(QStringLiteral("lost")), message));
    QCOMPARE(message, QStringLiteral("Data file \"%1\" was removed or replaced by another program; "
                                     "nothing was written.")
                          .arg(m_path));
    // A refused write must neither create the file again nor touch the one that took its place.
    QCOMPARE(fileBytes(m_path), replace ? deletedSlot("other") : QByteArray("<missing>"));
}

void TestDataFile::secondCopyIsReadOnly()
{
    const QByteArray old = liveSlot("a") + liveSlot("b");
    putFile(m_path, old);
    DataFile first;
    QCOMPARE(first.open(m_path, nullptr), DataFile::OpenResult::Opened);
    const QString path = m_path;
    // The child acts as the second program while the first DataFile stays open in this process.
    const int status = inChild([&] {
        DataFile second;
        reported::Told message;
        if (second.open(path, message) != DataFile::OpenResult::OpenedReadOnly ||
            message != QStringLiteral("Data file \"%1\" is in use by another copy of FELDO "
                                      "ZORVAL; it is open read-only")
                           .arg(path) ||
            !second.isReadOnly())
            return false;
        SiteRecord record;
        if (!second.read(2, &record, message) ||
            record.address != SiteRecord::fitField(QStringLiteral("b"), 120))
            return false;
        // The conditions run from left to right, so message is examined after the refused update
        // of slot 1 and before the refused append of slot 3 can change it.
        return !second.write(1, recordWithAddress(QStringLiteral("x")), message) &&
               message.contains(QLatin1String("read-only")) &&
               !second.write(3, recordWithAddress(QStringLiteral("x")), message);
    });
    QCOMPARE(status, 0);
    QCOMPARE(fileBytes(m_path), old);

    // Once the first copy lets go, the file opens for writing again.
    first.close();
    DataFile again;
    QCOMPARE(again.open(m_path, nullptr), DataFile::OpenResult::Opened);
}

// expected is the first matching slot met on the way from one end to the other, both included,
// downwards if from is the larger; 0 means none. For LDDLL from 2 to 5, slots 2 and 3 are passed
// over and 4 is the answer.
void TestDataFile::scan_data()
{
    // One letter a slot: L live, D deleted, Q first flag '?' but not deleted.
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("match");
    QTest::addColumn<int>("expected");
    const int deleted = int(DataFile::Match::Deleted);
    const int live = int(DataFile::Match::NotDeleted);
    const int first = int(DataFile::Match::FirstFlagNotQuestion);
    QTest::newRow("next live") << QByteArray("LDDLL") << 2 << 5 << live << 4;
    QTest::newRow("back live") << QByteArray("LDDLL") << 3 << 1 << live << 1;
    QTest::newRow("no live ahead") << QByteArray("LDD") << 2 << 3 << live << 0;
    QTest::newRow("first deleted") << QByteArray("LLDLD") << 1 << 5 << deleted << 3;
    QTest::newRow("last deleted backwards") << QByteArray("LLDLD") << 5 << 1 << deleted << 5;
    QTest::newRow("none deleted") << QByteArray("LLL") << 1 << 3 << deleted << 0;
    // Q has 23 times '?' and then '@'. It is not deleted, yet its first flag is '?', so the same
    // file gives 2 here and 3 in the next row.
    QTest::newRow("Q is live") << QByteArray("DQL") << 1 << 3 << live << 2;
    QTest::newRow("Q is no first-flag match") << QByteArray("DQL") << 1 << 3 << first << 3;
    QTest::newRow("first flag backwards") << QByteArray("LQD") << 3 << 1 << first << 1;
    QTest::newRow("single slot") << QByteArray("LDL") << 2 << 2 << deleted << 2;
    // For an empty file the range 1 to 0 looks like a backward one, but there is no slot in it to
    // read.
    QTest::newRow("empty file") << QByteArray() << 1 << 0 << live << 0;
    // Slots 4 to 9 do not exist; the range is cut at the end of the file and slot 3 is still
    // found.
    QTest::newRow("range past the end") << QByteArray("DDL") << 1 << 9 << live << 3;
    QTest::newRow("from past the end") << QByteArray("DDL") << 4 << 9 << live << 0;
}

void TestDataFile::scan()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, match);
    QFETCH(int, expected);
    QByteArray bytes;
    for (int i = 0; i < pattern.size(); ++i) {
        const QByteArray address = "slot" + QByteArray::number(i + 1);
        if (pattern[i] == 'L')
            bytes += liveSlot(address);
        else if (pattern[i] == 'D')
            bytes += deletedSlot(address);
        else
            bytes += slotBytes(QByteArray(23, '?') + '@', address);
    }
    putFile(m_path, bytes);
    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    SiteRecord record;
    reported::Told message;
    QCOMPARE(file.scan(from, to, DataFile::Match(match), &record, message), expected);
    // Each address carries its slot number, which proves that the record filled in belongs to the
    // number returned.
    if (expected > 0)
        QCOMPARE(record.address, SiteRecord::fitField(QStringLiteral("slot%1").arg(expected), 120));
    QCOMPARE(fileBytes(m_path), bytes);
}

void TestDataFile::scanAcrossBlocks()
{
    // More slots than one read block holds, a short last slot, and only two slots that differ.
    const int count = DataFile::ScanBlockSlots + 10;
    const int liveAt = 5;
    const int deletedAt = DataFile::ScanBlockSlots + 2;
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * 384);
    // Stops one short of count, as the last slot is added cut off after the loop.
    for (int n = 1; n < count; ++n) {
        const QByteArray address = "slot" + QByteArray::number(n);
        bytes += n != liveAt && n <= deletedAt ? deletedSlot(address) : liveSlot(address);
    }
    // 200 bytes are more than half of 384, so the stump counts as a slot. Flags and address take
    // up the first 144 and are intact.
    bytes += liveSlot("short").left(200);
    putFile(m_path, bytes);
    // Slots 1..deletedAt are deleted except liveAt; the rest are live.

    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    QCOMPARE(file.slotCount(), count);
    reported::Told message;
    SiteRecord record;
    // Starts just behind the live slot and has to pass over every deleted slot up to deletedAt
    // before it finds a match.
    QCOMPARE(file.scan(liveAt + 1, count, DataFile::Match::NotDeleted, &record, message),
             deletedAt + 1);
    QCOMPARE(file.scan(deletedAt, 1, DataFile::Match::NotDeleted, &record, message), liveAt);
    QCOMPARE(record.address, SiteRecord::fitField(QStringLiteral("slot%1").arg(liveAt), 120));
    // With a null record the scan only returns the slot number.
    QCOMPARE(file.scan(count, 1, DataFile::Match::Deleted, nullptr, message), deletedAt);
    QCOMPARE(file.scan(deletedAt + 1, count, DataFile::Match::Deleted, nullptr, message), 0);
    QCOMPARE(file.scan(count, count, DataFile::Match::NotDeleted, &record, message), count);
    QCOMPARE(record.address, SiteRecord::fitField(QStringLiteral("short"), 120));
}

void TestDataFile::readsFileAfresh()
{
    putFile(m_path, liveSlot("a") + liveSlot("b"));
    DataFile file;
    QCOMPARE(file.open(m_path, nullptr), DataFile::OpenResult::Opened);
    reported::Told message;
    QCOMPARE(file.scan(1, 2, DataFile::Match::Deleted, nullptr, message), 0);
    {
        // The inner block closes this file, and so flushes what QFile has buffered, before the
        // second scan looks.
        QFile other(m_path);
        QVERIFY(other.open(QIODevice::ReadWrite));
        QVERIFY(other.seek(384));
        QCOMPARE(other.write(deletedSlot("b")), 384);
    }
    // The DataFile has stayed open all along, so this answer, and the read below, must come from
    // the disk and not from what the first scan saw.
    QCOMPARE(file.scan(1, 2, DataFile::Match::Deleted, nullptr, message), 2);
    SiteRecord record;
    QVERIFY(file.read(2, &record, message));
    QVERIFY(is_deleted(record));
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_data_file.moc"
