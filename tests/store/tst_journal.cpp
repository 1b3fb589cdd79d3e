#include "store/journal.h"
#include "store/site_record.h"
#include "store/store_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// A record that reaches the end of the file is followed by room for 32 more, in zeros.
const QByteArray room(32 * journal::RecordSize, '\0');

QByteArray slotOf(char fill)
{
    return QByteArray(slot::Size, fill);
}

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
                         char after)
{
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

} // namespace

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
    void damagedRecordEndsWhatIsTrusted();
    void notARegularFile();
    void cutBackToTheNewestKept();
    void fullDiskLeavesTheJournalAsItWas_data();
    void fullDiskLeavesTheJournalAsItWas();
    void dropLastTakesTheRecordBack();
};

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
    QCOMPARE(bytes, expectedBytes(2, true, 7, 1'800'000'000'007, 'a', 'b'));

    journal::Record back;
    QVERIFY(journal::decode(bytes.constData(), &back));
    QCOMPARE(int(back.kind), int(journal::Kind::Undo));
    QVERIFY(back.extended);
    QCOMPARE(back.slot, 7);
    QCOMPARE(back.time, record.time);
    QCOMPARE(back.before, record.before);
    QCOMPARE(back.after, record.after);

    QByteArray flipped = bytes;
    flipped[100] = char(flipped[100] ^ 1);
    QVERIFY(!journal::decode(flipped.constData(), nullptr));
}

void TestJournal::missingJournalIsMadeByTheFirstAppend()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat.journal"));
    Journal journal;
    QString message;
    QString warning;
    QVERIFY2(journal.open(path, 10, &message, &warning), qPrintable(message));
    QVERIFY(warning.isEmpty());
    QVERIFY(!QFile::exists(path));
    QVERIFY(journal.records().empty());
    QVERIFY2(journal.append(recordOf(1, ' ', 'x'), &message), qPrintable(message));
    QCOMPARE(fileBytes(path), expectedBytes(1, false, 1, 1'800'000'000'001, ' ', 'x') + room);
    // The room is no damage: opened again, the journal holds the one record and stays as it is.
    journal.close();
    QVERIFY(journal.open(path, 10, &message, &warning));
    QVERIFY2(warning.isEmpty(), qPrintable(warning));
    QCOMPARE(journal.records().size(), size_t(1));
    QCOMPARE(QFileInfo(path).size(), qint64(33 * journal::RecordSize));
    QVERIFY(journal.append(recordOf(2, ' ', 'y'), &message));
    QCOMPARE(QFileInfo(path).size(), qint64(33 * journal::RecordSize));
}

void TestJournal::appendedRecordsReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    QString message;
    {
        Journal journal;
        QVERIFY(journal.open(path, 10, &message, nullptr));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(journal.append(recordOf(n, char('a' + n), char('A' + n)), &message));
    }
    Journal journal;
    QString warning;
    QVERIFY(journal.open(path, 10, &message, &warning));
    QVERIFY(warning.isEmpty());
    QCOMPARE(journal.records().size(), size_t(3));
    QCOMPARE(journal.records()[2].slot, 3);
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
    QFETCH(int, room);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    QByteArray records;
    {
        Journal journal;
        QString message;
        QVERIFY(journal.open(path, keep, &message, nullptr));
        for (int n = 1; n <= 34; ++n) {
            QVERIFY2(journal.append(recordOf(n, 'a', 'b'), &message), qPrintable(message));
            records += expectedBytes(1, false, quint32(n), 1'800'000'000'000 + n, 'a', 'b');
            if (n == 33)
                QCOMPARE(fileBytes(path), records);
        }
    }
    QCOMPARE(fileBytes(path), records + QByteArray(room * journal::RecordSize, '\0'));
    Journal journal;
    QString message;
    QString warning;
    QVERIFY(journal.open(path, keep, &message, &warning));
    QVERIFY2(warning.isEmpty(), qPrintable(warning));
    QCOMPARE(journal.records().size(), size_t(qMin(34, keep)));
    QCOMPARE(journal.records().back().slot, 34);
}

void TestJournal::cutAtEveryByteOfTheLastRecord()
{
    // Nearly 800 openings, each flushing a cut and an append: in memory where the machine has a
    // tmpfs, so that the test stays fast on a loaded disk.
    QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                          ? QStringLiteral("/dev/shm/zorval-journal-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/zorval-journal-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("j"));
    const QByteArray whole = journal::encode(recordOf(1, 'a', 'b')) +
                             journal::encode(recordOf(2, 'c', 'd')) +
                             journal::encode(recordOf(3, 'e', 'f'));
    const qsizetype twoRecords = 2 * journal::RecordSize;
    for (qsizetype cut = twoRecords; cut <= whole.size(); ++cut) {
        putFile(path, whole.left(cut));
        Journal journal;
        QString message;
        QString warning;
        QVERIFY2(journal.open(path, 10, &message, &warning), qPrintable(message));
        const bool complete = cut == whole.size();
        QCOMPARE(journal.records().size(), size_t(complete ? 3 : 2));
        QCOMPARE(journal.records()[1].after, slotOf('d'));
        // The tail is told and cut off, so that the next record follows the whole ones.
        QCOMPARE(warning.isEmpty(), complete || cut == twoRecords);
        QCOMPARE(fileBytes(path), whole.left(complete ? whole.size() : twoRecords));
        QVERIFY(journal.append(recordOf(9, 'g', 'h'), &message));
        journal.close();
        QVERIFY(journal.open(path, 10, &message, &warning));
        QCOMPARE(journal.records().back().slot, 9);
    }
}

void TestJournal::damagedRecordEndsWhatIsTrusted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    QByteArray bytes = journal::encode(recordOf(1, 'a', 'b')) +
                       journal::encode(recordOf(2, 'c', 'd')) +
                       journal::encode(recordOf(3, 'e', 'f'));
    bytes[journal::RecordSize + 500] = 'Z'; // the second record no longer checks
    putFile(path, bytes);
    Journal journal;
    QString message;
    QString warning;
    QVERIFY(journal.open(path, 10, &message, &warning));
    QCOMPARE(journal.records().size(), size_t(1));
    QVERIFY(warning.contains(QString::number(2 * journal::RecordSize)));
    QCOMPARE(fileBytes(path), bytes.left(journal::RecordSize));
}

void TestJournal::notARegularFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    QVERIFY(QDir().mkdir(path));
    Journal journal;
    QString message;
    QVERIFY(!journal.open(path, 10, &message, nullptr));
    QVERIFY(!journal.isOpen());
    QVERIFY2(message.contains(path), qPrintable(message));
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
    QString message;
    QString warning;
    QVERIFY(journal.open(path, 4, &message, &warning));
    QCOMPARE(journal.records().size(), size_t(4));
    QCOMPARE(journal.records().front().slot, 9);
    QCOMPARE(fileBytes(path), bytes.right(4 * journal::RecordSize));
    // Appends let it grow to twice as long, then it is cut back to the newest four.
    for (int n = 13; n <= 15; ++n) {
        QVERIFY(journal.append(recordOf(n, 'a', 'b'), &message));
        QCOMPARE(journal.records().size(), size_t(n - 8));
    }
    QVERIFY(journal.append(recordOf(16, 'a', 'b'), &message));
    QCOMPARE(journal.records().size(), size_t(4));
    QCOMPARE(journal.records().front().slot, 13);
    QByteArray newest;
    for (int n = 13; n <= 16; ++n)
        newest += journal::encode(recordOf(n, 'a', 'b'));
    QCOMPARE(fileBytes(path), newest);
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
    QVERIFY(journal.append(recordOf(17, 'a', 'b'), &message));
    journal.close();
    // Five records on the disk: the next opening cuts them back to four.
    QCOMPARE(fileBytes(path).mid(4 * journal::RecordSize, journal::RecordSize),
             journal::encode(recordOf(17, 'a', 'b')));
    QVERIFY(journal.open(path, 4, &message, &warning));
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
        QString message;
        if (!journal.open(path, 10, &message, nullptr))
            return false;
        // Room for part of the next record only.
        if (!fillDiskAt(rlim_t(two.size() + 100)))
            return false;
        return !journal.append(recordOf(3, 'e', 'f'), &message) &&
               message.contains(QStringLiteral("journal")) && journal.records().size() == 2;
    });
    QCOMPARE(status, 0);
    QCOMPARE(fileBytes(path), before);
}

void TestJournal::dropLastTakesTheRecordBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j"));
    Journal journal;
    QString message;
    QVERIFY(journal.open(path, 10, &message, nullptr));
    QVERIFY(journal.append(recordOf(1, 'a', 'b'), &message));
    QVERIFY(journal.append(recordOf(2, 'c', 'd'), &message));
    QVERIFY(journal.dropLast(&message));
    QCOMPARE(journal.records().size(), size_t(1));
    QCOMPARE(fileBytes(path), journal::encode(recordOf(1, 'a', 'b')) + room);
    // Taken back, the first record is room again: a journal with no records.
    QVERIFY(journal.dropLast(&message));
    QCOMPARE(fileBytes(path), QByteArray(journal::RecordSize, '\0') + room);
    QString warning;
    journal.close();
    QVERIFY(journal.open(path, 10, &message, &warning));
    QVERIFY(journal.records().empty());
    QVERIFY(warning.isEmpty());
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
