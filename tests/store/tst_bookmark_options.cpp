// The bookmark writer's options against bytes built here from the file's rules: UTF-8 with its
// charset line, deleted entries left out, entries grouped into one folder per category. With
// every option off the file is the default one, byte for byte.

#include "bookmark_expected.h"
#include "file_fixture.h"
#include "store/bookmark_writer.h"
#include "store/data_file.h"
#include "store/store_fixture.h"
#include "tests/store_reports.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray slotOf(const QByteArray& flags, const QByteArray& address, const QByteArray& name)
{
    return fixture::slotBytes(flags, address, name, "note");
}

// The fixed lines in UTF-8, written out here as the source's own UTF-8 text.
QByteArray utf8Head(const QByteArray& title)
{
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
           "<!-- これは FELDO ZORVAL Ver1.2 によって生成されたﾌｧｲﾙです｡\r\n"
           "ﾌﾟﾛｸﾞﾗﾑが読み書きを実行します｡\r\n"
           "編集禁止! -->\r\n"
           "<TITLE>" +
           title + " のﾌﾞｯｸﾏｰｸ</TITLE>\r\n<H1>" + title + " のﾌﾞｯｸﾏｰｸ</H1>\r\n<DL><p>\r\n";
}

QByteArray folder(const QByteArray& name, const QByteArray& entries)
{
    return "    <DT><H3 ADD_DATE=\"000000000\" LAST_MODIFIED=\"000000000\">" + name +
           "</H3>\r\n    <DL><p>\r\n" + entries + "    </DL><p>\r\n";
}

QByteArray inner(const QByteArray& line)
{
    return "    " + line;
}

// Slot 1 in categories 1 and 3, slot 2 deleted, slot 3 in none, slot 4 in category 3; names
// in code page 932 ("日本" is 93 FA 96 7B) and a half-width kana (B1).
const QByteArray nihon = "\x93\xfa\x96\x7b";
const QByteArray slots4 =
    slotOf("@.@.....................", "http://one.example/", nihon + " one") +
    slotOf(QByteArray(24, '?'), "http://two.example/", "gone & <old>") +
    slotOf(QByteArray(24, '.'), "http://three.example/", "\xb1three") +
    slotOf("..@.....................", "http://four.example/", "four");

using expected::entry;

} // namespace

class TestBookmarkOptions : public QObject {
    Q_OBJECT
private slots:
    void writesWithOptions_data();
    void writesWithOptions();
};

void TestBookmarkOptions::writesWithOptions_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("leaveOut");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray e1 = entry("http://one.example/", nihon + "one");
    const QByteArray e2 = entry("http://two.example/", "gone&amp;&lt;old&gt;");
    const QByteArray e3 = entry("http://three.example/", "\xb1three");
    const QByteArray e4 = entry("http://four.example/", "four");
    const QByteArray sjisTitle = "G&amp;" + nihon;
    QTest::newRow("all off: the default file")
        << false << false << false
        << expected::head(sjisTitle) + e1 + e2 + e3 + e4 + expected::tail;
    QTest::newRow("leave out deleted")
        << false << true << false << expected::head(sjisTitle) + e1 + e3 + e4 + expected::tail;
    QTest::newRow("UTF-8") << true << false << false
                           << utf8Head("G&amp;日本") + entry("http://one.example/", "日本one") +
                                  e2 + entry("http://three.example/", "ｱthree") + e4 +
                                  expected::tail;
    // Category 1 is named "News & more", 3 is left empty and takes its number.
    QTest::newRow("grouped") << false << false << true
                             << expected::head(sjisTitle) + e2 + e3 +
                                    folder("News &amp; more", inner(e1)) +
                                    folder("CATEGORY 3", inner(e1) + inner(e4)) + expected::tail;
    QTest::newRow("grouped, deleted left out, UTF-8")
        << true << true << true
        << utf8Head("G&amp;日本") + entry("http://three.example/", "ｱthree") +
               folder("News &amp; more", inner(entry("http://one.example/", "日本one"))) +
               folder("CATEGORY 3", inner(entry("http://one.example/", "日本one")) + inner(e4)) +
               expected::tail;
}

void TestBookmarkOptions::writesWithOptions()
{
    QFETCH(bool, utf8);
    QFETCH(bool, leaveOut);
    QFETCH(bool, group);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    putFile(path, slots4);
    DataFile data;
    QCOMPARE(data.open(path, nullptr), DataFile::OpenResult::Opened);
    bookmark::Options options;
    options.utf8 = utf8;
    options.leaveOutDeleted = leaveOut;
    options.groupByCategory = group;
    options.categoryNames[0] = QStringLiteral("News & more");
    options.categoryNames[2] = QStringLiteral("  ");
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QString message;
    QVERIFY2(reported::write(&out, QStringLiteral("G&日本"), data, 4, options, &message),
             qPrintable(message));
    QCOMPARE(out.data(), expected);
    QCOMPARE(fileBytes(path), slots4);
}

QTEST_GUILESS_MAIN(TestBookmarkOptions)
#include "tst_bookmark_options.moc"
