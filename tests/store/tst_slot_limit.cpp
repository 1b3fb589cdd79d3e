// Slot numbers are ints: a data file may hold at most DataFile::MaxSlots slots (2^31 - 2, about
// 824 GB). Past that the count cannot be told exactly, and a write of "count + 1" would land on a
// slot that exists; such files open read-only and every write is refused with a message, so no
// write ever lands on a slot other than the one reported. The files here are sparse: their length
// costs no disk, only the few slots written do.

#include "file_fixture.h"
#include "store/data_file.h"
#include "store/store_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray slotOf(char flag, const QByteArray& address)
{
    return fixture::slotBytes(QByteArray(24, flag), address);
}

// A file of `held` slots whose last one holds `last`; every other byte is a hole.
bool makeSparse(const QString& path, qint64 held, const QByteArray& last)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, off_t(held * 384)) == 0 &&
                    ::pwrite(fd, last.constData(), size_t(last.size()), off_t((held - 1) * 384)) ==
                        ssize_t(last.size());
    ::close(fd);
    return ok;
}

QByteArray bytesAt(const QString& path, qint64 offset, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return "<unreadable>";
    return file.read(size);
}

} // namespace

class TestSlotLimit : public QObject {
    Q_OBJECT
private slots:
    void limit_data();
    void limit();

private:
    QTemporaryDir m_dir;
};

void TestSlotLimit::limit_data()
{
    QTest::addColumn<qint64>("held");        // in the file before the write
    QTest::addColumn<bool>("readOnly");      // how the file opens
    QTest::addColumn<bool>("appended");      // whether the write of count + 1 is made
    QTest::addColumn<QString>("messageEnd"); // how the write's message ends when refused
    const QString nothing = QStringLiteral("; nothing was written");
    QTest::newRow("2^31 - 3 slots: the last append that fits")
        << qint64(INT_MAX) - 2 << false << true << QString();
    QTest::newRow("2^31 - 2 slots: full")
        << qint64(INT_MAX) - 1 << false << false
        << QStringLiteral("FELDO ZORVAL numbers at most 2147483646 slots") + nothing;
    QTest::newRow("2^31 - 1 slots: more than can be numbered")
        << qint64(INT_MAX) << true << false
        << QStringLiteral("it holds more than 2147483646 slots, the most FELDO ZORVAL can "
                          "number") +
               nothing;
    QTest::newRow("2^32 + 5 slots")
        << (qint64(1) << 32) + 5 << true << false
        << QStringLiteral("it holds more than 2147483646 slots, the most FELDO ZORVAL can "
                          "number") +
               nothing;
}

void TestSlotLimit::limit()
{
    QFETCH(qint64, held);
    QFETCH(bool, readOnly);
    QFETCH(bool, appended);
    QFETCH(QString, messageEnd);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("huge.dat"));
    const QByteArray last = slotOf('.', "http://last.example/");
    if (!makeSparse(path, held, last))
        QSKIP("this file system cannot hold a sparse file of that length");
    const qint64 length = held * 384;

    DataFile file;
    reported::Told message;
    const DataFile::OpenResult opened = file.open(path, message);
    QCOMPARE(opened,
             readOnly ? DataFile::OpenResult::OpenedReadOnly : DataFile::OpenResult::Opened);
    if (readOnly)
        QCOMPARE(message,
                 QStringLiteral("Data file \"%1\" cannot be written: it holds more than "
                                "2147483646 slots, the most FELDO ZORVAL can number; it is open "
                                "read-only")
                     .arg(path));
    const int count = file.slotCount();
    QCOMPARE(count, int(qMin<qint64>(held, DataFile::MaxSlots)));
    // The slots that can be numbered read as they are.
    SiteRecord record;
    QVERIFY2(file.read(count, &record, message), qPrintable(message));
    if (count == held)
        QCOMPARE(record.address.trimmed(), QStringLiteral("http://last.example/"));

    // APPEND writes slot count + 1; the same slot number, whatever was written before.
    SiteRecord entry;
    entry.setFlags(blank_flags);
    entry.setAddress(QStringLiteral("http://new.example/"));
    const bool wrote = count < INT_MAX && file.write(count + 1, entry, message);
    QCOMPARE(wrote, appended);
    if (appended) {
        QCOMPARE(QFileInfo(path).size(), length + 384);
        QCOMPARE(bytesAt(path, length, 384), slotOf('.', "http://new.example/"));
        QCOMPARE(file.slotCount(), count + 1);
    } else {
        QVERIFY2(message.endsWith(messageEnd), qPrintable(message));
        QVERIFY2(message.contains(path), qPrintable(message));
        QCOMPARE(QFileInfo(path).size(), length);
    }
    // Nothing else moved: the old last slot, and the slot a clamped count would have pointed at.
    QCOMPARE(bytesAt(path, length - 384, 384), last);
    if (held > DataFile::MaxSlots)
        QCOMPARE(bytesAt(path, qint64(DataFile::MaxSlots) * 384, 384),
                 held == qint64(INT_MAX) ? last : QByteArray(384, '\0'));
    // A slot given as the one past the limit is refused too, and its place stays a hole.
    if (!readOnly) {
        QVERIFY(!file.write(INT_MAX, entry, message));
        QVERIFY2(message.endsWith(QStringLiteral("FELDO ZORVAL numbers at most 2147483646 slots; "
                                                 "nothing was written")),
                 qPrintable(message));
    }
    file.close();
    QFile::remove(path);
}

QTEST_GUILESS_MAIN(TestSlotLimit)
#include "tst_slot_limit.moc"
