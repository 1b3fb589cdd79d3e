// GENERATE BOOKMARK FILE as a command, without a window: the data file and the name, then the
// outcome and the bookmark file's bytes.

#include "bookmark_expected.h"
#include "commands/bookmark_export.h"
#include "commands/data_file_open.h"
#include "commands/messages.h"
#include "file_fixture.h"

#include <QTest>

using namespace fixture;

// Each row exports a working folder's data file under one name, then checks either the bytes
// written or the error's text.
class TestBookmarkExport : public QObject {
    Q_OBJECT
private slots:
    void makeBookmark_data();
    void makeBookmark();
};

void TestBookmarkExport::makeBookmark_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // empty: written; a start ending in "..." or the whole
    QTest::newRow("written") << QStringLiteral("BookMark.htm") << QString();
    QTest::newRow("no name") << QString()
                             << QStringLiteral("Cannot write bookmark file: no file name is given "
                                               "in BOOKMARK FILENAME");
    QTest::newRow("missing folder")
        << QStringLiteral("missing/out.htm")
        << QStringLiteral("Cannot write bookmark file \"missing/out.htm\": ...");
}

void TestBookmarkExport::makeBookmark()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    WorkFolder folder;
    // One live slot and one deleted one; the written row expects a link for both.
    folder.write(QStringLiteral("sites.dat"), patternFile("LD"));
    RunState run;
    run.data_file = folder.path(QStringLiteral("sites.dat"));
    QVERIFY(!commands::open_data_file(run));
    // Listed once the data file is open, so that a file made by opening it is not taken for one
    // left by the export.
    const QStringList before =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const auto error = commands::make_bookmark(name, QStringLiteral("Mine"), run);

    if (message.isEmpty()) {
        QVERIFY2(!error, error ? qPrintable(messages::text(*error)) : "");
        // Deleted slots give a link too.
        QCOMPARE(folder.read(name), expected::head("Mine") +
                                        expected::entry("http://slot1/", "Site1") +
                                        expected::entry("http://slot2/", "Site2") + expected::tail);
        return;
    }
    QVERIFY(error);
    const QString text = messages::text(*error);
    // The dots stand for the system's reason, whose wording is not fixed here. The text must run
    // on for more than the three characters the dots take up, so a message without a reason fails.
    if (message.endsWith(QLatin1String("...")))
        QVERIFY2(text.startsWith(message.chopped(3)) && text.size() > message.size(),
                 qPrintable(text));
    else
        QCOMPARE(text, message);
    // A refused export leaves no partial file behind and does not create the missing folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

QTEST_GUILESS_MAIN(TestBookmarkExport)
#include "tst_bookmark_export.moc"
