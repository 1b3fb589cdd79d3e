// A link dragged from a browser and dropped onto the main window: the drop events carry the data
// each browser puts on a drag, delivered as the window system delivers them.

#include "gui_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace fixture;

namespace {

QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Delivers enter, move and drop at `pos` of `target`; returns whether the drop was taken.
bool dropOn(QWidget* target, QPoint pos, QMimeData* data)
{
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class TestMainDrop : public QObject {
    Q_OBJECT
private slots:
    void dropFillsTheBoxes_data();
    void dropFillsTheBoxes();
    void addressThatWillNotBeStoredWholeIsSaid_data();
    void addressThatWillNotBeStoredWholeIsSaid();
};

void TestMainDrop::dropFillsTheBoxes_data()
{
    // "window" (the client area, outside the boxes), "Text2" or "Text3"
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QList<QByteArray>>("payloads");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");

    // Before each drop VIEW NEXT shows slot 1: "http://slot1/", "Site 1", "live", box 1 ticked.
    const QString shownAddress = QStringLiteral("http://slot1/").leftJustified(120);
    const QString shownName = QStringLiteral("Site 1").leftJustified(120);
    const QString shownComment = QStringLiteral("live").leftJustified(120);
    const QString url = QStringLiteral("https://news.example.jp/今日?a=1&b=2");
    const QString title = QStringLiteral("今日のニュース & more");
    // Firefox: text/x-moz-url in UTF-16, the address and title on two lines, beside the rest.
    QTest::newRow("Firefox") << QStringLiteral("window")
                             << QStringList{QStringLiteral("text/x-moz-url"),
                                            QStringLiteral("text/uri-list"),
                                            QStringLiteral("text/plain")}
                             << QList<QByteArray>{utf16(url + u'\n' + title), url.toUtf8() + "\r\n",
                                                  url.toUtf8()}
                             << true << url << title << QString();
    // Chromium on Linux offers text/x-moz-url too, with the page's title.
    QTest::newRow("Chromium with its title")
        << QStringLiteral("window")
        << QStringList{QStringLiteral("text/uri-list"), QStringLiteral("text/x-moz-url"),
                       QStringLiteral("text/plain")}
        << QList<QByteArray>{url.toUtf8(), utf16(url + u'\n' + title), url.toUtf8()} << true << url
        << title << QString();
    // Chromium: a uri-list (percent-encoded, as URIs are) and the text, with the title only in
    // HTML: the shown entry's name does not stay.
    const QString encoded = QStringLiteral("https://news.example.jp/%E4%BB%8A%E6%97%A5?a=1&b=2");
    QTest::newRow("Chromium")
        << QStringLiteral("window")
        << QStringList{QStringLiteral("text/uri-list"), QStringLiteral("text/plain"),
                       QStringLiteral("text/html")}
        << QList<QByteArray>{"# dragged\r\n" + encoded.toUtf8() + "\r\n", url.toUtf8(),
                             "<a href=\"" + url.toUtf8() + "\">" + title.toUtf8() + "</a>"}
        << true << encoded << QString() << QString();
    QTest::newRow("_NETSCAPE_URL")
        << QStringLiteral("window") << QStringList{QStringLiteral("_NETSCAPE_URL")}
        << QList<QByteArray>{(url + u'\n' + title).toUtf8()} << true << url << title << QString();
    QTest::newRow("plain text address")
        << QStringLiteral("window") << QStringList{QStringLiteral("text/plain")}
        << QList<QByteArray>{"  www.example.com/page  "} << true
        << QStringLiteral("www.example.com/page") << QString() << QString();
    QTest::newRow("plain text that is no address")
        << QStringLiteral("window") << QStringList{QStringLiteral("text/plain")}
        << QList<QByteArray>{"some words, not a link"} << false << shownAddress << shownName
        << shownComment;
    // On a box: the text goes in where it is dropped, as typed text; the rest stays.
    QTest::newRow("text onto COMMENT")
        << QStringLiteral("Text3") << QStringList{QStringLiteral("text/plain")}
        << QList<QByteArray>{"see "} << true << shownAddress << shownName
        << QStringLiteral("see ") + shownComment;
    QTest::newRow("a link without text onto HP NAME")
        << QStringLiteral("Text2") << QStringList{QStringLiteral("text/x-moz-url")}
        << QList<QByteArray>{utf16(url + u'\n' + title)} << true << shownAddress << url + shownName
        << shownComment;
}

void TestMainDrop::dropFillsTheBoxes()
{
    QFETCH(QString, where);
    QFETCH(QStringList, formats);
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(bool, taken);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(QString, comment);

    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_N);
    QCOMPARE(program.app.run.dsp_no, 1);
    QVERIFY(program.check(1)->isChecked());
    QMimeData data;
    for (int i = 0; i < formats.size(); ++i)
        data.setData(formats[i], payloads[i]);

    QWidget* target = where == QLatin1String("window")
                          ? program.main->findChild<QWidget*>(QStringLiteral("client"))
                          : program.main->findChild<QWidget*>(where);
    QVERIFY(target);
    // Between the category boxes and the buttons, or at the start of a box.
    const QPoint pos = where == QLatin1String("window") ? QPoint(5, 200) : QPoint(1, 5);
    QCOMPARE(dropOn(target, pos, &data), taken);
    QCOMPARE(program.text(1)->text(), address);
    QCOMPARE(program.text(2)->text(), name);
    QCOMPARE(program.text(3)->text(), comment);
    // A new entry starts with no box ticked; a drop on a box leaves the boxes alone.
    QCOMPARE(program.check(1)->isChecked(), !(taken && where == QLatin1String("window")));
    // Nothing is written by a drop.
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LL"));
    QCOMPARE(program.app.run.rec_count, 2);
}

void TestMainDrop::addressThatWillNotBeStoredWholeIsSaid_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("said"); // empty: the status line stays silent

    QTest::newRow("fits") << QStringLiteral("https://example.org/") << QString();
    const QString longAddress = QStringLiteral("https://example.org/") + QString(140, u'a');
    QTest::newRow("160 bytes")
        << longAddress
        << QStringLiteral("The dropped address will not be stored as shown: 160 bytes in code "
                          "page 932: only the first 120 are stored");
    QTest::newRow("characters code page 932 lacks")
        << QStringLiteral("https://example.org/café")
        << QStringLiteral("The dropped address will not be stored as shown: é cannot be stored "
                          "and is written as ?");
}

void TestMainDrop::addressThatWillNotBeStoredWholeIsSaid()
{
    QFETCH(QString, address);
    QFETCH(QString, said);

    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), QByteArray());
    Program program;
    QVERIFY(program.start());
    program.main->say(QStringLiteral("before"));
    QMimeData data;
    data.setData(QStringLiteral("text/x-moz-url"), utf16(address + QStringLiteral("\nTitle")));
    QVERIFY(
        dropOn(program.main->findChild<QWidget*>(QStringLiteral("client")), QPoint(5, 200), &data));
    QCOMPARE(program.text(1)->text(), address);
    QCOMPARE(program.main->statusText(), said.isEmpty() ? QStringLiteral("before") : said);
    // Said before anything is stored: the file is as it was.
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), QByteArray());
}

QTEST_MAIN(TestMainDrop)
#include "tst_main_drop.moc"
