#include "file_fixture.h"
#include "store/cp932.h"
#include "store/data_file.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "store/store_fixture.h"
#include "tests/store_reports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Whatever bytes sit in env.dat, an item entry file or a data file, reading them never crashes,
// never hangs and never changes a byte; the values are what the line and slot rules make of them.

namespace {

// The same bytes every run: a linear congruential sequence, high bits only.
QByteArray garbage(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 23);
    }
    return bytes;
}

// The line rules, written out plainly: a line ends at CR LF, a lone CR or a lone LF, or the end
// of the file; spaces at its start are not part of its item; an item keeps at most 64 KiB.
QList<QByteArray> lineItems(const QByteArray& bytes, QList<qsizetype>* fullLengths = nullptr)
{
    QList<QByteArray> items;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        while (i < n && bytes[i] == ' ')
            ++i;
        qsizetype j = i;
        while (j < n && bytes[j] != '\r' && bytes[j] != '\n')
            ++j;
        items << bytes.mid(i, qMin<qsizetype>(j - i, 64 * 1024));
        if (fullLengths)
            *fullLengths << j - i;
        if (j < n && bytes[j] == '\r' && j + 1 < n && bytes[j + 1] == '\n')
            j += 2;
        else if (j < n)
            ++j;
        i = j;
    }
    return items;
}

// What a reader of the first `lines` lines says when some were cut: empty when none was.
QString cutWarning(const QList<qsizetype>& lengths, int lines, const QString& what,
                   const QString& path)
{
    int first = 0;
    int more = -1;
    for (int i = 0; i < qMin<qsizetype>(lines, lengths.size()); ++i) {
        if (lengths[i] > 64 * 1024) {
            if (first == 0)
                first = i + 1;
            ++more;
        }
    }
    if (first == 0)
        return {};
    QString text = QStringLiteral("Line %1 of %2 \"%3\" is too long: only its first 65536 bytes "
                                  "were read")
                       .arg(first)
                       .arg(what, path);
    if (more > 0)
        text += QStringLiteral(", and the same for %1 more lines").arg(more);
    return text;
}

QString itemAt(const QList<QByteArray>& items, int i)
{
    return i < items.size() ? cp932::decode(items[i]) : QString();
}

// Slot n of the file as the layout has it: 384 bytes at (n - 1) * 384, a short last slot filled
// with spaces.
QByteArray slotAt(const QByteArray& file, int n)
{
    return file.mid(qsizetype(n - 1) * 384, 384).leftJustified(384, ' ');
}

QByteArray slotOf(char flag, const QByteArray& address)
{
    return fixture::slotBytes(QByteArray(24, flag), address);
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void anyBytes_data();
    void anyBytes();
    void notRegularFiles_data();
    void notRegularFiles();

private:
    QTemporaryDir* m_dir = nullptr;
};

void TestHostileFiles::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestHostileFiles::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestHostileFiles::anyBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Items as a person reads them, for the rows where that is the point; empty for the rest.
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<int>("count");

    const QByteArray start = "Current Environment Data File = ";
    QTest::newRow("empty") << QByteArray() << QStringList{} << 0;
    QTest::newRow("one byte") << QByteArray("3") << QStringList{QStringLiteral("3")} << 0;
    QTest::newRow("50 MB line") << QByteArray(50 * 1024 * 1024, 'h') + "\r\n  tail\r\n"
                                << QStringList{} << 136533;
    QTest::newRow("binary garbage") << garbage(64 * 1024 + 5, 7) << QStringList{} << 171;
    QTest::newRow("LF only") << QByteArray(start + "2\nitem1.zvl\n\n  item3.zvl\n")
                             << QStringList{QString::fromLatin1(start) + QStringLiteral("2"),
                                            QStringLiteral("item1.zvl"), QStringLiteral(""),
                                            QStringLiteral("item3.zvl")}
                             << 0;
    QTest::newRow("CR only") << QByteArray(start + "5\ritem1.zvl\r\r  item3.zvl")
                             << QStringList{QString::fromLatin1(start) + QStringLiteral("5"),
                                            QStringLiteral("item1.zvl"), QStringLiteral(""),
                                            QStringLiteral("item3.zvl")}
                             << 0;
    // A lead byte before a line end, before a space and before 0x7F, an undefined pair, and a lead
    // byte as the file's last byte.
    QTest::newRow("invalid code page 932")
        << QByteArray(start + "4\x81\r\n\x82 x\r\n\x81\x7F\r\n\x85\x40"
                              "end\r\nok\x81")
        << QStringList{QString::fromLatin1(start) + QStringLiteral("4\uFFFD"),
                       QStringLiteral("\uFFFD x"), QStringLiteral("\uFFFD\x7F"),
                       QStringLiteral("\uFFFDend"), QStringLiteral("ok\uFFFD")}
        << 0;
    QTest::newRow("NUL bytes") << start + QByteArray("6\0\r\n\0\0\0\r\n \0x\r\n", 14)
                               << QStringList{QString::fromLatin1(start + "6") + QChar(0),
                                              QString(3, QChar(0)), QChar(0) + QStringLiteral("x")}
                               << 0;
    QTest::newRow("line 1 without a digit")
        << QByteArray(start + "\r\nitem1.zvl\r\n")
        << QStringList{QString::fromLatin1(start), QStringLiteral("item1.zvl")} << 0;
    QTest::newRow("only line ends") << QByteArray("\r\n\n\r\r\r\n")
                                    << QStringList{QStringLiteral(""), QStringLiteral(""),
                                                   QStringLiteral(""), QStringLiteral("")}
                                    << 0;

    // 10^6 + 7 bytes: 2604 whole slots, slot 1500 deleted, and 71 bytes more, too few to count.
    QByteArray big;
    for (int n = 1; n <= 2604; ++n)
        big += slotOf(n == 1500 ? '?' : '.', "https://site" + QByteArray::number(n) + ".example/");
    big += garbage(71, 3);
    QTest::newRow("10^6 + 7 bytes") << big << QStringList{} << 2604;
    // 193 bytes of '?' are more than half a slot: one slot whose missing bytes read as spaces.
    QTest::newRow("short deleted slot")
        << QByteArray(193, '?') << QStringList{QString(193, QLatin1Char('?'))} << 1;
}

void TestHostileFiles::anyBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, known);
    QFETCH(int, count);
    QCOMPARE(bytes.size() == 1000007, count == 2604); // the row says what it claims

    const QDir dir(m_dir->path());
    const QString envPath = dir.filePath(QStringLiteral("env.dat"));
    const QString itemPath = dir.filePath(QStringLiteral("items.zvl"));
    const QString dataPath = dir.filePath(QStringLiteral("data.dat"));
    putFile(envPath, bytes);
    putFile(itemPath, bytes);
    putFile(dataPath, bytes);
    const QStringList before =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QList<qsizetype> lengths;
    const QList<QByteArray> items = lineItems(bytes, &lengths);
    for (int i = 0; i < known.size(); ++i)
        QCOMPARE(itemAt(items, i), known[i]);

    // env.dat: line 1's last character is the slot when it is 1 to 8, then 16 names.
    EnvFileContents env;
    QString message;
    QVERIFY2(reported::readEnvFile(envPath, &env, &message), qPrintable(message));
    QCOMPARE(message, cutWarning(lengths, 17, QStringLiteral("environment file"), envPath));
    const QString first = itemAt(items, 0);
    const QChar last = first.isEmpty() ? QChar() : first.back();
    const int slot =
        last >= QLatin1Char('1') && last <= QLatin1Char('8') ? last.unicode() - '0' : 0;
    QCOMPARE(env.stored_slot, slot);
    QCOMPARE(env.lines, int(qMin<qsizetype>(items.size(), 17)));
    for (int i = 0; i < 16; ++i)
        QCOMPARE(env.names[i], itemAt(items, i + 1));

    // The item entry file: the title, then 24 names.
    ItemEntry entry;
    QVERIFY2(reported::readItemFile(itemPath, &entry, &message), qPrintable(message));
    QCOMPARE(message, cutWarning(lengths, 25, QStringLiteral("item entry file"), itemPath));
    QCOMPARE(entry.title, itemAt(items, 0));
    for (int i = 0; i < 24; ++i)
        QCOMPARE(entry.names[i], itemAt(items, i + 1));
    QString title;
    QVERIFY2(reported::readGroupTitle(itemPath, &title, &message), qPrintable(message));
    QCOMPARE(message, cutWarning(lengths, 1, QStringLiteral("item entry file"), itemPath));
    QCOMPARE(title, itemAt(items, 0));

    // The data file: every slot reads, a scan finds the first deleted one.
    {
        DataFile data;
        QCOMPARE(data.open(dataPath, reported::into(&message)), DataFile::OpenResult::Opened);
        QCOMPARE(data.slotCount(), count);
        int firstDeleted = 0;
        for (int n = 1; n <= count; ++n) {
            const QByteArray stored = slotAt(bytes, n);
            SiteRecord record;
            QVERIFY2(data.read(n, &record, reported::into(&message)), qPrintable(message));
            if (record.flags != cp932::decode(stored.first(24)) ||
                record.address != cp932::decode(stored.sliced(24, 120)) ||
                record.hp_name != cp932::decode(stored.sliced(144, 120)) ||
                record.comment != cp932::decode(stored.sliced(264, 120)))
                QFAIL(qPrintable(QStringLiteral("slot %1 reads wrong").arg(n)));
            if (firstDeleted == 0 && stored.first(24) == QByteArray(24, '?'))
                firstDeleted = n;
        }
        QVERIFY(!data.read(count + 1, nullptr, reported::into(&message)));
        QCOMPARE(data.scan(1, count, DataFile::Match::Deleted, nullptr, reported::into(&message)),
                 firstDeleted);
    }

    QCOMPARE(fileBytes(envPath), bytes);
    QCOMPARE(fileBytes(itemPath), bytes);
    QCOMPARE(fileBytes(dataPath), bytes);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

void TestHostileFiles::notRegularFiles_data()
{
    // A FIFO would block the first read for ever; an endless device would fill the memory.
    QTest::addColumn<bool>("fifo");
    QTest::newRow("FIFO") << true;
    QTest::newRow("link to /dev/zero") << false;
}

void TestHostileFiles::notRegularFiles()
{
    QFETCH(bool, fifo);
    const QDir dir(m_dir->path());
    const QString path = dir.filePath(QStringLiteral("env.dat"));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));

    EnvFileContents env;
    QString message;
    QVERIFY(!reported::readEnvFile(path, &env, &message));
    QCOMPARE(message,
             QStringLiteral("Cannot read environment file \"%1\": Not a regular file").arg(path));
    ItemEntry entry;
    QVERIFY(!reported::readItemFile(path, &entry, &message));
    QCOMPARE(message,
             QStringLiteral("Cannot read item entry file \"%1\": Not a regular file").arg(path));
    QString title;
    QVERIFY(!reported::readGroupTitle(path, &title, &message));
    DataFile data;
    QCOMPARE(data.open(path, reported::into(&message)), DataFile::OpenResult::Failed);
    QCOMPARE(message, QStringLiteral("Cannot open data file \"%1\": Not a regular file").arg(path));
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostile_files.moc"
