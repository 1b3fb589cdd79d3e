#include "commands/append_record.h"
#include "commands/link_results.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "store/backup.h"
#include "store/journal.h"
#include "store/run_state.h"
#include "store/store_fixture.h"
#include "tests/store_reports.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// The files that go with a data file (its journal, the backup folder, the link check's side file)
// are never opened through a symbolic link nor as anything but what they are: whatever is planted
// under their names is refused with a message that names it, and neither the data file nor the
// file or folder a link leads to changes.

namespace {

QByteArray slotOf(const QByteArray& address)
{
    return QByteArray(24, '.') + address.leftJustified(120, ' ') + QByteArray(240, ' ');
}

} // namespace

class TestLinkRefusals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        backup::setToday([] { return QDate(2026, 12, 20); });
    }
    void cleanupTestCase() { backup::setToday({}); }
    void plantedNames_data();
    void plantedNames();
};

void TestLinkRefusals::plantedNames_data()
{
    QTest::addColumn<QString>("name"); // beside sites.dat
    QTest::addColumn<QString>("planted");
    for (const char* name : {"sites.dat.journal", "sites.dat.links", "backup"}) {
        for (const char* planted : {"link to the data file", "link to another file",
                                    "link to another folder", "dangling link", "FIFO", "folder"}) {
            if (QByteArray(name) == "backup" && QByteArray(planted) == "folder")
                continue; // the backup folder is a folder
            QTest::addRow("%s, %s", name, planted)
                << QString::fromLatin1(name) << QString::fromLatin1(planted);
        }
    }
}

void TestLinkRefusals::plantedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, planted);
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString data = dir.filePath(QStringLiteral("sites.dat"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString path = dir.filePath(name);
    const QByteArray dataBytes = slotOf("http://one/") + slotOf("http://two/");
    putFile(data, dataBytes);
    putFile(other, "other");
    QVERIFY(QDir().mkdir(elsewhere));
    const QByteArray native = QFile::encodeName(path);
    if (planted == QLatin1String("link to the data file"))
        QVERIFY(QFile::link(data, path));
    else if (planted == QLatin1String("link to another file"))
        QVERIFY(QFile::link(other, path));
    else if (planted == QLatin1String("link to another folder"))
        QVERIFY(QFile::link(elsewhere, path));
    else if (planted == QLatin1String("dangling link"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("none")), path));
    else if (planted == QLatin1String("FIFO"))
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));

    RunState run;
    run.data_file = data;
    QCOMPARE(run.data_handle.open(data, nullptr), DataFile::OpenResult::Opened);
    QStringList warnings;
    openSafetyNet(run, &warnings);
    EntryFields fields;
    fields.address = QStringLiteral("http://new/");
    const RecordOutcome appended = commands::append(run, fields);

    if (name == QLatin1String("sites.dat.journal")) {
        // Told at the start, and every write refused until the journal can be used.
        QVERIFY2(warnings.join(u' ').contains(path), qPrintable(warnings.join(u'\n')));
        QVERIFY(appended.error);
        QVERIFY2(messages::text(*appended.error).contains(path),
                 qPrintable(messages::text(*appended.error)));
        QCOMPARE(fileBytes(data), dataBytes);
    } else if (name == QLatin1String("backup")) {
        // The day's backup is not made through it and says so; the write goes on, as when a
        // backup cannot be made for any other reason.
        QVERIFY(!appended.error);
        const QStringList told = takeWarnings(run);
        QVERIFY2(told.join(u' ').contains(path), qPrintable(told.join(u'\n')));
        QCOMPARE(fileBytes(data), dataBytes + slotOf("http://new/"));
    } else {
        QVERIFY(!appended.error);
        LinkResults results;
        StoreError error;
        QVERIFY(!results.load(path, &error));
        QCOMPARE(error.path, path);
        QString message;
        results.set(1, "0123456789abcdef0123456789abcdef", LinkResult());
        QVERIFY(!reported::save(results, path, &message));
        QVERIFY2(message.contains(path), qPrintable(message));
        QCOMPARE(fileBytes(data), dataBytes + slotOf("http://new/"));
    }
    run.safety.close();
    run.data_handle.close();
    QCOMPARE(fileBytes(other), QByteArray("other"));
    QVERIFY(QDir(elsewhere)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none"))));
    QDir::setCurrent(old);
}

QTEST_GUILESS_MAIN(TestLinkRefusals)
#include "tst_link_refusals.moc"
