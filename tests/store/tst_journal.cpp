/*
 * Checks the journal by comparing what it leaves on disk, byte for byte, with records laid out by
 * hand in the test. Two helpers build the current and the older record format independently of
 * encode, and share with the code only its CRC function. A typical test plants bytes or appends
 * records, compares the file, then closes and opens it again to see which records and which report
 * come back. Opening leaves the planted bytes alone; repairs, cutting back and conversion show up
 * on disk only after the first append, so the order of open, compare and append matters.
 */
#include "store/journal.h"
#include "store/site_record.h"
#include "store/store_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record that reaches the end of the file is followed by room for 32 more, in zeros.
const QByteArray room(32 * journal::RecordSize, '\0');

// One fill character for the whole slot lets a single letter in a test identify which before or
// after image ended up where.
QByteArray slotOf(char fill)
{
    return QByteArray(slot::Size, fill);
}

// The slot number and the time both follow from n, so a record found after a reopening or a cut
// back can be recognised by its slot alone, and expected bytes can be written as 1'800'000'000'000
// + n.
journal::Record recordOf(int n, char before, char after, journal::Kind kind = journal::Kind::Write)
{
    journal::Record record;
    record.kind = kind;
    record.slot = n;
    record.time = 1'800'000'000'000 + n;
    record.before = slotOf(before);
    record.after = slotOf(after);
    return record;
}

// A record laid out from the format's description, not by the code under test.
QByteArray expectedBytes(quint8 kind, bool extended, quint32 n, qint64 time, char before,
                         char after, qint64 lengthBefore = 0)
{
    // The width written is that of the argument's type, which is why the zeros below carry casts:
    // a bare 0 would be an int of four bytes and would shift everything after an eight-byte field.
    const auto le = [](auto value) {
        char bytes[sizeof value];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, sizeof value);
    };
    // Field offsets that follow from the order below: kind 4, extended 5, slot 8, following slots
    // 12, time 16, length before 24, length after 32, entries 40, unit number 48, the two slot
    // images 56 and 440, checksum 828. The whole is 832 bytes.
    QByteArray bytes("ZJR2");
    bytes += char(kind);
    bytes += char(extended ? 1 : 0);
    bytes += QByteArray(2, '\0');
    bytes += le(n);
    bytes += le(quint32(0)); // unit slots that follow
    bytes += le(time);
    bytes += le(lengthBefore);
    bytes += le(qint64(0));  // length after a unit
    bytes += le(quint32(0)); // a unit's entries
    bytes += QByteArray(4, '\0');
    bytes += le(quint64(0)); // unit number
    bytes += slotOf(before);
    bytes += slotOf(after);
    bytes += QByteArray(4, '\0');
    // The sum covers the 828 bytes before it, padding included, so a change in the unused bytes
    // would also be noticed. It must be added last.
    bytes += le(journal::crc32(bytes.constData(), bytes.size()));
    return bytes;
}

// A record of the first format ("ZJR1", 792 bytes), laid out by hand.
QByteArray oldBytes(quint8 kind, bool extended, quint32 n, qint64 time, char before, char after)
{
    // The header is only 20 bytes here: no lengths, no unit fields and no padding before the
    // checksum. 20 + 2 * 384 + 4 gives the 792 bytes.
    QByteArray bytes("ZJR1");
    bytes += char(kind);
    bytes += char(extended ? 1 : 0);
    bytes += QByteArray(2, '\0');
    char number[4];
    qToLittleEndian(n, number);
    bytes += QByteArray(number, 4);
    char stamp[8];
    qToLittleEndian(time, stamp);
    bytes += QByteArray(stamp, 8);
    bytes += slotOf(before);
    bytes += slotOf(after);
    char sum[4];
    qToLittleEndian(journal::crc32(bytes.constData(), bytes.size()), sum);
    bytes += QByteArray(sum, 4);
    return bytes;
}

// Nothing found worth telling.
bool quiet(const journal::OpenReport& report)
{
    // Records dropped because the journal keeps only so many do not count as something to tell;
    // the tests rely on that when they reopen a journal longer than its limit and still expect
    // quiet.
    return report.damaged.empty() && report.cutShort == 0 && report.skipped == 0 &&
           !report.oldFormat;
}

// A folder in memory where the machine has a tmpfs, so that tests of many openings stay fast on
// a loaded disk.
QString quickFolderTemplate()
{
    // A missing /dev/shm is not writable either, so such machines fall back to the ordinary
    // temporary folder. QTemporaryDir replaces the X's with a unique ending.
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable()
               ? QStringLiteral("/dev/shm/zorval-journal-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/zorval-journal-XXXXXX");
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test itself: it supplies the rows for the test of the same name, so renaming one means renaming
// both.
class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void crcOfTheCheckString();
    void recordLayout();
    void missingJournalIsMadeByTheFirstAppend();
    void appendedRecordsReadBack();
    void roomGrowsWithTheJournal_data();
    void roomGrowsWithTheJournal();
    void cutAtEveryByteOfTheLastRecord();
    void damagedRecordCostsOnlyItself();
    void hugeSparseJournalIsReadFromItsEnd();
    void oldFormatIsReadOnceAndWrittenAgain();
    void neverThroughALink_data();
    void neverThroughALink();
    void linkAppearingBeforeTheFirstAppend();
    void cutBackToTheNewestKept();
    void fullDiskLeavesTheJournalAsItWas_data();
    void fullDiskLeavesTheJournalAsItWas();
    void dropLastTakesTheRecordBack();
};

// The hand-built records take their checksum from journal::crc32 itself, so a wrong polynomial
// would go unnoticed in the layout comparisons. This fixed value is what ties the function to the
// standard CRC-32.
void TestJournal::crcOfTheCheckString()
{
    // The check value of CRC-32 (zlib, PNG) for "123456789".
    QCOMPARE(journal::crc32("123456789", 9), 0xCBF43926U);
}

void TestJournal::recordLayout()
{
    journal::Record record = recordOf(7, 'a', 'b', journal::Kind::Undo);
    record.extended = true;
    const QByteArray bytes = journal::encode(record);
    QCOMPARE(bytes.size(), journal::RecordSize);
    // Slot 7 written past the end means the file held six slots before, 6 * 384 = 2304 bytes. The
    // earlier encoding in `bytes` has length 0 and is the one decoded below, so the field is set
    // back afterwards.
    record.lengthBefore = 6 * 384;
    QCOMPARE(journal::encode(record),
             expectedBytes(2, true, 7, 1'800'000'000'007, 'a', 'b', 6 * 384));
    record.lengthBefore = 0;

    journal::Record back;
    QVERIFY(journal::decode(bytes.constData(), &back));
    QCOMPARE(int(back.kind), int(journal::Kind::Undo));
    QVERIFY(back.extended);
    QCOMPARE(back.slot, 7);
    QCOMPARE(back.time, record.time);
    QCOMPARE(back.before, record.before);
    QCOMPARE(back.after, record.after);

    // A unit: its head with lengths and counts, its slots, its end, all under one number.
    journal::Record head;
    head.kind = journal::Kind::Batch;
    head.reused = 2;
    head.entries = 1204;
    head.lengthBefore = 4000;
    // The counts agree with each other: of 1204 entries 2 reuse a slot and 1202 are added, so the
    // length grows by 1202 * 384 bytes.
    head.lengthAfter = 4000 + 1202 * 384;
    // Eight different bytes make a wrong byte order or a truncated number visible, which a small
    // number would not.
    head.unit = 0x0102030405060708ULL;
    journal::Record headBack;
    QVERIFY(journal::decode(journal::encode(head).constData(), &headBack));
    QCOMPARE(headBack.reused, 2);
    QCOMPARE(headBack.entries, 1204);
    QCOMPARE(headBack.lengthAfter, head.lengthAfter);
    QCOMPARE(headBack.unit, head.unit);
    // The head carries no slot images. They are stored as 768 zero bytes, and decoding gives back
    // an empty array rather than a slot full of zeros.
    QVERIFY(headBack.before.isEmpty());
    const QByteArray headBytes = journal::encode(head);
    QCOMPARE(headBytes.mid(12, 4), QByteArray("\x02\0\0\0", 4));
    // 1204 is 0x04B4, so the low byte B4 comes first.
    QCOMPARE(headBytes.mid(40, 4), QByteArray("\xB4\x04\0\0", 4));
    QCOMPARE(headBytes.mid(48, 8), QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    QCOMPARE(headBytes.mid(56, 768), QByteArray(768, '\0'));

    QByteArray flipped = bytes;
    // Byte 100 lies inside the before image, which starts at 56. The header stays valid, so only
    // the checksum can give the change away.
    flipped[100] = char(flipped[100] ^ 1);
    QVERIFY(!journal::decode(flipped.constData(), nullptr));
}

void TestJournal::missingJournalIsMadeByTheFirstAppend()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat.journal"));
    Journal journal;
    reported::Told message;
    journal::OpenReport report;
    QVERIFY2(journal.open(path, 10, message, &report), qPrintable(message));
    QVERIFY(quiet(report));
    // Opening a missing journal succeeds but must not create it; a data file that is only looked
    // at gets no journal beside it.
    QVERIFY(!QFile::exists(path));
    QVERIFY(journal.records().empty());
    QVERIFY2(journal.append(recordOf(1, ' ', 'x'), message), qPrintable(message));
    // One record and 32 empty places: 33 * 832 = 27456 bytes.
    QCOMPARE(fileBytes(path), expectedBytes(1, false, 1, 1'800'000'000'001, ' ', 'x') + room);
    // The room is no damage: opened again, the journal holds the one record and stays as it is.
    journal.close();
    QVERIFY(journal.open(path, 10, message, &report));
    QVERIFY(quiet(report));
    QCOMPARE(journal.records().size(), size_t(1));
    QCOMPARE(QFileInfo(path).size(), qint64(33 * journal::RecordSize));
    QVERIFY(journal.append(recordOf(2, ' ', 'y'), message));
    // The second record took the first empty place, so the size is unchanged. A size that grew
    // would mean that the room had been mistaken for records or ignored.
    QCOMPARE(QFileInfo(path).size(), qint64(33 * journal::RecordSize));
}

void TestJournal::appendedRecordsReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    reported::Told message;
    {
        // The inner scope ends the first journal before the second one opens the same file, so the
        // records below can only come from the disk.
        Journal journal;
        QVERIFY(journal.open(path, 10, message, nullptr));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(journal.append(recordOf(n, char('a' + n), char('A' + n)), message));
    }
    Journal journal;
    journal::OpenReport report;
    QVERIFY(journal.open(path, 10, message, &report));
    QVERIFY(quiet(report));
    QCOMPARE(journal.records().size(), size_t(3));
    QCOMPARE(journal.records()[2].slot, 3);
    // For n = 3 the after image is 'A' + 3, which is 'D'.
    QCOMPARE(journal.records()[2].after, slotOf('D'));
}

void TestJournal::roomGrowsWithTheJournal_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("room");
    // The 34th record finds the first room full: the new room holds as many records as the file
    // did (33), but never less than 32 however near the next cut back is.
    QTest::newRow("far from the cut back") << 100 << 33;
    QTest::newRow("near the cut back") << 20 << 32;
}

void TestJournal::roomGrowsWithTheJournal()
{
    QFETCH(int, keep);
    // Hides the zero bytes of the same name at the top: here it is a number of records, not the
    // bytes themselves.
    QFETCH(int, room);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    QByteArray records;
    {
        Journal journal;
        reported::Told message;
        QVERIFY(journal.open(path, keep, message, nullptr));
        for (int n = 1; n <= 34; ++n) {
            QVERIFY2(journal.append(recordOf(n, 'a', 'b'), message), qPrintable(message));
            records += expectedBytes(1, false, quint32(n), 1'800'000'000'000 + n, 'a', 'b');
            // The first append made 1 record plus 32 places, so after the 33rd the file is exactly
            // full and ends with a record. The next append has to make new room.
            if (n == 33)
                QCOMPARE(fileBytes(path), records);
        }
    }
    // The file ends up with 34 + 33 = 67 places in the first row and 34 + 32 = 66 in the second.
    QCOMPARE(fileBytes(path), records + QByteArray(room * journal::RecordSize, '\0'));
    Journal journal;
    reported::Told message;
    journal::OpenReport report;
    QVERIFY(journal.open(path, keep, message, &report));
    QVERIFY(quiet(report));
    // With a limit of 20 the running journal may grow to twice that before it is cut back, so the
    // disk still holds 34 records. Reopening takes the newest 20, and the last one is slot 34 in
    // both rows.
    QCOMPARE(journal.records().size(), size_t(qMin(34, keep)));
    QCOMPARE(journal.records().back().slot, 34);
}

void TestJournal::cutAtEveryByteOfTheLastRecord()
{
    // Over 800 openings, each flushing a cut and an append.
    QTemporaryDir dir(quickFolderTemplate());
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("j"));
    const QByteArray whole = journal::encode(recordOf(1, 'a', 'b')) +
                             journal::encode(recordOf(2, 'c', 'd')) +
                             journal::encode(recordOf(3, 'e', 'f'));
    const qsizetype twoRecords = 2 * journal::RecordSize;
    // Runs from 1664, where the third record is missing entirely, to 2496, where it is whole. Both
    // ends count as undamaged and act as controls for the cuts between them.
    for (qsizetype cut = twoRecords; cut <= whole.size(); ++cut) {
        putFile(path, whole.left(cut));
        Journal journal;
        reported::Told message;
        journal::OpenReport report;
        QVERIFY2(journal.open(path, 10, message, &report), qPrintable(message));
        const bool complete = cut == whole.size();
        QCOMPARE(journal.records().size(), size_t(complete ? 3 : 2));
        QCOMPARE(journal.records()[1].after, slotOf('d'));
        // The tail is told and cut off, so that the next record follows the whole ones.
        QCOMPARE(report.cutShort > 0, !complete && cut > twoRecords);
        // Only an upper bound is checked: the number told may be smaller than the bytes that
        // remain of the third record, but never larger.
        QVERIFY(report.cutShort <= cut - twoRecords);
        QVERIFY(report.damaged.empty());
        // Nothing is written by the opening; the first append cuts the tail off first.
        QCOMPARE(fileBytes(path), whole.left(cut));
        QVERIFY(journal.append(recordOf(9, 'g', 'h'), message));
        // Comparing only the leading records leaves the room after them out of it. The new record
        // must start at 1664, right after the second one, or at 2496 when the third was whole.
        QCOMPARE(fileBytes(path).left((complete ? 4 : 3) * journal::RecordSize),
                 whole.left(complete ? whole.size() : twoRecords) +
                     journal::encode(recordOf(9, 'g', 'h')));
        journal.close();
        QVERIFY(journal.open(path, 10, message, &report));
        // Remains of the old tail behind the new record would come to light here, as another last
        // record.
        QCOMPARE(journal.records().back().slot, 9);
    }
}

void TestJournal::damagedRecordCostsOnlyItself()
{
    // 271 records, the 21st with one flipped byte: a gap stands in its place, the 250 after it
    // are kept, and the file is written again so that the next start finds nothing to tell.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    QByteArray bytes;
    for (int n = 1; n <= 271; ++n)
        bytes += journal::encode(recordOf(n, 'a', 'b'));
    // Byte 500 of a record falls in its after image, which spans 440 to 823, so the header reads
    // normally and the checksum alone fails.
    bytes[20 * journal::RecordSize + 500] = char(bytes[20 * journal::RecordSize + 500] ^ 0x10);
    putFile(path, bytes + QByteArray(5 * journal::RecordSize, '\0'));
    Journal journal;
    reported::Told message;
    journal::OpenReport report;
    QVERIFY2(journal.open(path, 1000, message, &report), qPrintable(message));
    // Damaged positions count from 1, while records() counts from 0: position 21 is records()[20].
    QCOMPARE(report.damaged, std::vector<qint64>{21});
    // The five empty places at the end are not counted as positions, and 271 - 21 leaves the 250
    // records told as kept.
    QCOMPARE(report.positions, 271);
    QCOMPARE(report.laterKept, 250);
    QCOMPARE(report.cutShort, 0);
    QCOMPARE(journal.records().size(), size_t(271));
    QCOMPARE(int(journal.records()[20].kind), int(journal::Kind::Gap));
    QCOMPARE(journal.records()[21].slot, 22);
    QCOMPARE(journal.records().back().slot, 271);
    journal::Record gap;
    // Nothing but the kind is set: the slot, time and images of the damaged record are not carried
    // over into the gap.
    gap.kind = journal::Kind::Gap;
    QByteArray rewritten = bytes;
    rewritten.replace(20 * journal::RecordSize, journal::RecordSize, journal::encode(gap));
    // Written so by the first write, not by the opening.
    QCOMPARE(fileBytes(path), bytes + QByteArray(5 * journal::RecordSize, '\0'));
    QVERIFY(journal.append(recordOf(272, 'a', 'b'), message));
    QCOMPARE(fileBytes(path).left(272 * journal::RecordSize),
             rewritten + journal::encode(recordOf(272, 'a', 'b')));
    QCOMPARE(journal::encode(gap).left(5), QByteArray("ZJR2\x09"));
    journal.close();
    QVERIFY(journal.open(path, 1000, message, &report));
    // The gap is a valid record with its own checksum, so from now on it is read like the others
    // and not told as damage again.
    QVERIFY(quiet(report));
    QCOMPARE(journal.records().size(), size_t(272));
}

void TestJournal::hugeSparseJournalIsReadFromItsEnd()
{
    // 8 GiB of nothing, then three records: only the last stretch within the bound is read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    // 2^33 is not a multiple of 832; it leaves 512. The three records therefore begin off the grid
    // of record positions counted from the start of the file, and must still be found although
    // whole records are skipped.
    const qint64 padding = 8LL << 30;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!file.resize(padding))
            QSKIP("the file system cannot hold a sparse file of 8 GiB");
        QVERIFY(file.seek(padding));
        for (int n = 1; n <= 3; ++n)
            file.write(journal::encode(recordOf(n, 'a', char('A' + n))));
    }
    QElapsedTimer timer;
    timer.start();
    Journal journal;
    reported::Told message;
    journal::OpenReport report;
    QVERIFY2(journal.open(path, 1000, message, &report), qPrintable(message));
    QCOMPARE(report.fileSize, padding + 3 * journal::RecordSize);
    QCOMPARE(report.bound, Journal::readBound(1000));
    QVERIFY(report.skipped > 0 && report.skipped % journal::RecordSize == 0);
    QVERIFY(report.fileSize - report.skipped <= report.bound);
    QCOMPARE(journal.records().size(), size_t(3));
    QCOMPARE(journal.records().back().after, slotOf('D'));
    // Written again from what was read by the first write: the next opening reads four records.
    QVERIFY(journal.append(recordOf(4, 'D', 'E'), message));
    // Four records and their room stay far below 100 records, so this bound proves that the 8 GiB
    // are gone without fixing the exact amount of room.
    QVERIFY(QFileInfo(path).size() < 100 * journal::RecordSize);
    journal.close();
    QVERIFY(journal.open(path, 1000, message, &report));
    QVERIFY(quiet(report));
    QCOMPARE(journal.records().size(), size_t(4));
}

void TestJournal::oldFormatIsReadOnceAndWrittenAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    // Two whole records of the first format and the start of a third.
    const QByteArray old = oldBytes(1, false, 4, 1'800'000'000'004, 'a', 'b') +
                           oldBytes(1, true, 9, 1'800'000'000'009, ' ', 'c');
    // The 100 bytes of a third record are less than a whole one, so two records are expected below
    // and the fragment must not reach the new file.
    putFile(path, old + oldBytes(2, false, 4, 1, 'b', 'a').left(100));
    Journal journal;
    reported::Told message;
    journal::OpenReport report;
    QVERIFY2(journal.open(path, 10, message, &report), qPrintable(message));
    QVERIFY(report.oldFormat);
    QCOMPARE(journal.records().size(), size_t(2));
    QCOMPARE(journal.records()[1].slot, 9);
    QVERIFY(journal.records()[1].extended);
    QVERIFY(journal.append(recordOf(5, 'x', 'y'), message));
    // Each record grows from 792 to 832 bytes. The old format has no length field, so for the
    // extending write to slot 9 it comes out as the eight slots before it, 8 * 384; the record
    // that does not extend keeps 0.
    QCOMPARE(fileBytes(path).left(3 * journal::RecordSize),
             expectedBytes(1, false, 4, 1'800'000'000'004, 'a', 'b') +
                 expectedBytes(1, true, 9, 1'800'000'000'009, ' ', 'c', 8 * 384) +
                 expectedBytes(1, false, 5, 1'800'000'000'005, 'x', 'y'));
    journal.close();
    QVERIFY(journal.open(path, 10, message, &report));
    QVERIFY(quiet(report));
    QCOMPARE(journal.records().size(), size_t(3));
}

void TestJournal::neverThroughALink_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to the data file") << QStringLiteral("link-data");
    QTest::newRow("link to another file") << QStringLiteral("link-other");
    QTest::newRow("dangling link") << QStringLiteral("link-dangling");
    QTest::newRow("hard link to the data file") << QStringLiteral("hard-data");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("folder");
}

// Each row puts something other than a plain journal at the journal's path. The opening must fail,
// name that path, and leave the neighbouring files as they were.
void TestJournal::neverThroughALink()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("sites.dat"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    const QString path = Journal::pathFor(data);
    const QByteArray dataBytes = QByteArray(3 * 384, 'd');
    putFile(data, dataBytes);
    putFile(other, "other");
    const QByteArray native = QFile::encodeName(path);
    // On Unix QFile::link makes a symbolic link. The hard link needs the system call, and is by
    // type an ordinary regular file, so a check of the file type alone would let it pass.
    if (kind == QLatin1String("link-data"))
        QVERIFY(QFile::link(data, path));
    else if (kind == QLatin1String("link-other"))
        QVERIFY(QFile::link(other, path));
    else if (kind == QLatin1String("link-dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("none")), path));
    else if (kind == QLatin1String("hard-data"))
        QCOMPARE(::link(QFile::encodeName(data).constData(), native.constData()), 0);
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));
    Journal journal;
    reported::Told message;
    // Opening a FIFO just for reading waits until a writer comes, so a careless opening would show
    // up here as a test that hangs, not as a failed check.
    QVERIFY(!journal.open(path, 10, message, nullptr));
    QVERIFY(!journal.isOpen());
    QVERIFY2(message.contains(path), qPrintable(message));
    QCOMPARE(fileBytes(data), dataBytes);
    QCOMPARE(fileBytes(other), QByteArray("other"));
    // Creating a file through a dangling link would make the link's target, so its absence shows
    // that nothing was created that way.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none"))));
}

void TestJournal::linkAppearingBeforeTheFirstAppend()
{
    // Missing at the opening, a link by the first write: the journal is made with O_EXCL and is
    // refused rather than written through the link.
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("sites.dat"));
    putFile(data, QByteArray(384, 'd'));
    const QString path = Journal::pathFor(data);
    Journal journal;
    reported::Told message;
    QVERIFY(journal.open(path, 10, message, nullptr));
    QVERIFY(QFile::link(data, path));
    QVERIFY(!journal.append(recordOf(1, 'a', 'b'), message));
    QVERIFY2(message.contains(path), qPrintable(message));
    QCOMPARE(fileBytes(data), QByteArray(384, 'd'));
}

void TestJournal::cutBackToTheNewestKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    QByteArray bytes;
    for (int n = 1; n <= 12; ++n)
        bytes += journal::encode(recordOf(n, 'a', 'b'));
    putFile(path, bytes);
    Journal journal;
    reported::Told message;
    journal::OpenReport report;
    QVERIFY(journal.open(path, 4, message, &report));
    QCOMPARE(journal.records().size(), size_t(4));
    // Of 12 records with a limit of 4, the slots 9 to 12 are kept.
    QCOMPARE(journal.records().front().slot, 9);
    // The file is cut back by the first write.
    QCOMPARE(fileBytes(path), bytes);
    // A link planted under the names a temporary could have is never written through.
    const QString target = dir.filePath(QStringLiteral("target"));
    putFile(target, "kept");
    QVERIFY(QFile::link(target, path + QStringLiteral(".new")));
    // Appends let it grow to twice as long, then it is cut back to the newest four.
    for (int n = 13; n <= 15; ++n) {
        QVERIFY(journal.append(recordOf(n, 'a', 'b'), message));
        // Four were loaded, so slots 13, 14 and 15 bring the count to 5, 6 and 7. Slot 16 would
        // make 8, twice the limit, and sets off the cut back.
        QCOMPARE(journal.records().size(), size_t(n - 8));
    }
    QVERIFY(journal.append(recordOf(16, 'a', 'b'), message));
    QCOMPARE(journal.records().size(), size_t(4));
    QCOMPARE(journal.records().front().slot, 13);
    QByteArray newest;
    for (int n = 13; n <= 16; ++n)
        newest += journal::encode(recordOf(n, 'a', 'b'));
    // The whole file is compared, not just its start: a journal that has just been cut back ends
    // with its last record and has no room behind it.
    QCOMPARE(fileBytes(path), newest);
    QCOMPARE(fileBytes(target), QByteArray("kept"));
    // A temporary file left behind by the cut back would raise this count.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 3); // j, j.new, target
    QVERIFY(journal.append(recordOf(17, 'a', 'b'), message));
    journal.close();
    // Five records on the disk: the next opening cuts them back to four.
    QCOMPARE(fileBytes(path).mid(4 * journal::RecordSize, journal::RecordSize),
             journal::encode(recordOf(17, 'a', 'b')));
    QVERIFY(journal.open(path, 4, message, &report));
    QCOMPARE(journal.records().size(), size_t(4));
    QCOMPARE(journal.records().front().slot, 14);
    QCOMPARE(journal.records().back().slot, 17);
}

void TestJournal::fullDiskLeavesTheJournalAsItWas_data()
{
    QTest::addColumn<bool>("withRoom");
    QTest::newRow("record at the end of the file") << false;
    QTest::newRow("record into the room made for it") << true;
}

// Both rows must fail alike. In one the record would lengthen the file; in the other its place
// already exists, so having the room beforehand is no promise that a write into it succeeds.
void TestJournal::fullDiskLeavesTheJournalAsItWas()
{
    QFETCH(bool, withRoom);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    const QByteArray two =
        journal::encode(recordOf(1, 'a', 'b')) + journal::encode(recordOf(2, 'c', 'd'));
    const QByteArray before = withRoom ? two + room : two;
    putFile(path, before);
    const int status = inChild([&] {
        Journal journal;
        reported::Told message;
        if (!journal.open(path, 10, message, nullptr))
            return false;
        // Room for part of the next record only.
        if (!fillDiskAt(rlim_t(two.size() + 100)))
            return false;
        // The failed record must not stay in memory either, or the list would be ahead of the
        // file.
        return !journal.append(recordOf(3, 'e', 'f'), message) &&
               message.contains(QStringLiteral("journal")) && journal.records().size() == 2;
    });
    QCOMPARE(status, 0);
    // Checked after the child has ended. Any part of the third record that got in must be gone
    // again: cut off in one row, turned back to zeros in the other.
    QCOMPARE(fileBytes(path), before);
}

void TestJournal::dropLastTakesTheRecordBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    Journal journal;
    reported::Told message;
    QVERIFY(journal.open(path, 10, message, nullptr));
    QVERIFY(journal.append(recordOf(1, 'a', 'b'), message));
    QVERIFY(journal.append(recordOf(2, 'c', 'd'), message));
    QVERIFY(journal.dropLast(message));
    QCOMPARE(journal.records().size(), size_t(1));
    // The second append had used one of the 32 places; dropping it gives the place back as zeros,
    // so the file is the same as after the first append.
    QCOMPARE(fileBytes(path), journal::encode(recordOf(1, 'a', 'b')) + room);
    // Taken back, the first record is room again: a journal with no records.
    QVERIFY(journal.dropLast(message));
    // The file keeps its 33 places instead of shrinking or being removed. With no record left
    // there is no format mark in it, yet the reopening below must take it for an empty journal and
    // not for damage.
    QCOMPARE(fileBytes(path), QByteArray(journal::RecordSize, '\0') + room);
    journal::OpenReport report;
    journal.close();
    QVERIFY(journal.open(path, 10, message, &report));
    QVERIFY(journal.records().empty());
    QVERIFY(quiet(report));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a source file and must be known by then.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
