// zorval-cli's slot reader on files that fail under it: every way a read can fail reaches the
// sentence the command prints, with the system's own reason.

#include "cli/cli_output.h"
#include "file_fixture.h"
#include "store/store_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace fixture;

namespace {

// Slots are numbered from 1: slot 3 is the c address, and there is no slot 0.
const QByteArray threeSlots = slotBytes(liveFlags({1}), "https://a.example.jp/", "a") +
                              slotBytes(liveFlags(), "https://b.example.jp/", "b") +
                              slotBytes(liveFlags(), "https://c.example.jp/", "c");

// What the reader says of `path`: the count or why not, then slot `n` or why not, one line each.
QString readerSays(const QString& path, int n)
{
    cli::SlotReader reader(path);
    const cli::SlotCount counted = reader.slotCount();
    QString said = counted.error ? cli::text(*counted.error) : QString::number(counted.count);
    // The read is tried even after a failed count, so an unreadable file gives two lines, each
    // with its own call's reason.
    const cli::SlotRead got = reader.read(n);
    said += QLatin1Char('\n') + (got.error ? cli::text(*got.error) : got.record.address.trimmed());
    return said;
}

} // namespace

class TestSlotReader : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the _data function first, then runs failuresAreTold() once for each row.
    void failuresAreTold_data();
    void failuresAreTold();
    void unreadableFile();
};

void TestSlotReader::failuresAreTold_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("counted"); // empty: whatever the file system says of its length
    QTest::addColumn<QString>("read");
    QTest::newRow("slot read") << "file" << 3 << "3" << QStringLiteral("https://c.example.jp/");
    QTest::newRow("slot 0") << "file" << 0 << "3"
                            << QStringLiteral("Data file \"%1\" has no slot 0");
    // The count is taken at full length, so the loss of slot 2 shows only at the read; hence "any
    // more", which the slot 0 row does not say.
    QTest::newRow("cut after it was counted")
        << "cut" << 2 << "3"
        << QStringLiteral("Data file \"%1\" has no slot 2 any more: it became shorter while it "
                          "was read");
    QTest::newRow("a folder") << "folder" << 1 << ""
                              << QStringLiteral("Data file \"%1\" cannot be read: Is a directory");
    QTest::newRow("missing")
        << "missing" << 1
        << QStringLiteral("Data file \"%1\" cannot be read: No such file or directory")
        << QStringLiteral("Data file \"%1\" cannot be read: No such file or directory");
}

void TestSlotReader::failuresAreTold()
{
    QFETCH(QString, what);
    QFETCH(int, slot);
    QFETCH(QString, counted);
    QFETCH(QString, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    if (what == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (what != QLatin1String("missing"))
        putFile(path, threeSlots);
    cli::SlotReader reader(path);
    const cli::SlotCount count = reader.slotCount();
    // The cut must come between slotCount() and read() on the same reader: made earlier, the count
    // would no longer be 3.
    if (what == QLatin1String("cut"))
        QVERIFY(QFile::resize(path, 384));
    const cli::SlotRead got = reader.read(slot);
    // An expected text without a marker, such as "3" or an address, passes through replace()
    // unchanged, where arg() would warn.
    if (!counted.isEmpty())
        QCOMPARE(count.error ? cli::text(*count.error) : QString::number(count.count),
                 QString(counted).replace(QStringLiteral("%1"), path));
    QCOMPARE(got.error ? cli::text(*got.error) : got.record.address.trimmed(),
             QString(read).replace(QStringLiteral("%1"), path));
}

// A file the user may not read, as an unprivileged user: the opening's reason.
void TestSlotReader::unreadableFile()
{
    QTemporaryDir dir;
    // QTemporaryDir lets in its owner alone. Others get read and pass rights here, so that the
    // refusal comes from the file itself and not from the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    putFile(path, threeSlots);
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    // Both markers carry the same number, so one arg() call fills them both with the path.
    const QString expected = QStringLiteral("Data file \"%1\" cannot be read: Permission denied\n"
                                            "Data file \"%1\" cannot be read: Permission denied")
                                 .arg(path);
    // The child compares for itself and returns a bool: QCOMPARE returns without a value on
    // failure, which this lambda cannot do. The text is printed there because the parent gets only
    // a status.
    const int status = inChildAsUser([&] {
        const QString said = readerSays(path, 1);
        if (said != expected) {
            qWarning("%s", qPrintable(said));
            return false;
        }
        return true;
    });
    QCOMPARE(status, 0);
}

// A QCoreApplication is enough here, so the test needs no display.
QTEST_GUILESS_MAIN(TestSlotReader)
#include "tst_slot_reader.moc"
