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
};

void TestMainDrop::dropFillsTheBoxes_data()
{
    QTest::addColumn<QString>("where"); // "window" (the client area) or "Text1"
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QList<QByteArray>>("payloads");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    const QString url = QStringLiteral("https://news.example.jp/今日?a=1&b=2");
    const QString title = QStringLiteral("今日のニュース & more");
    // Firefox: text/x-moz-url in UTF-16, the address and title on two lines, beside the rest.
    QTest::newRow("Firefox") << QStringLiteral("window")
                             << QStringList{QStringLiteral("text/x-moz-url"),
                                            QStringLiteral("text/uri-list"),
                                            QStringLiteral("text/plain")}
                             << QList<QByteArray>{utf16(url + u'\n' + title), url.toUtf8() + "\r\n",
                                                  url.toUtf8()}
                             << true << url << title;
    // Chromium on Linux offers text/x-moz-url too, with the page's title.
    QTest::newRow("Chromium with its title")
        << QStringLiteral("window")
        << QStringList{QStringLiteral("text/uri-list"), QStringLiteral("text/x-moz-url"),
                       QStringLiteral("text/plain")}
        << QList<QByteArray>{url.toUtf8(), utf16(url + u'\n' + title), url.toUtf8()} << true << url
        << title;
    QTest::newRow("Firefox onto ADDRESS")
        << QStringLiteral("Text1") << QStringList{QStringLiteral("text/x-moz-url")}
        << QList<QByteArray>{utf16(url + u'\n' + title)} << true << url << title;
    // Chromium: a uri-list (percent-encoded, as URIs are) and the text, with the title only in
    // HTML.
    const QString encoded = QStringLiteral("https://news.example.jp/%E4%BB%8A%E6%97%A5?a=1&b=2");
    QTest::newRow("Chromium")
        << QStringLiteral("window")
        << QStringList{QStringLiteral("text/uri-list"), QStringLiteral("text/plain"),
                       QStringLiteral("text/html")}
        << QList<QByteArray>{"# dragged\r\n" + encoded.toUtf8() + "\r\n", url.toUtf8(),
                             "<a href=\"" + url.toUtf8() + "\">" + title.toUtf8() + "</a>"}
        << true << encoded << QString();
    QTest::newRow("_NETSCAPE_URL")
        << QStringLiteral("window") << QStringList{QStringLiteral("_NETSCAPE_URL")}
        << QList<QByteArray>{(url + u'\n' + title).toUtf8()} << true << url << title;
    QTest::newRow("plain text address")
        << QStringLiteral("window") << QStringList{QStringLiteral("text/plain")}
        << QList<QByteArray>{"  www.example.com/page  "} << true
        << QStringLiteral("www.example.com/page") << QString();
    QTest::newRow("plain text that is no address")
        << QStringLiteral("window") << QStringList{QStringLiteral("text/plain")}
        << QList<QByteArray>{"some words, not a link"} << false << QStringLiteral("http://")
        << QString();
}

void TestMainDrop::dropFillsTheBoxes()
{
    QFETCH(QString, where);
    QFETCH(QStringList, formats);
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(bool, taken);
    QFETCH(QString, address);
    QFETCH(QString, name);

    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    Program program;
    QVERIFY(program.start());
    program.type(3, QStringLiteral("typed comment"));
    QMimeData data;
    for (int i = 0; i < formats.size(); ++i)
        data.setData(formats[i], payloads[i]);

    QWidget* target = where == QLatin1String("Text1")
                          ? static_cast<QWidget*>(program.text(1))
                          : program.main->findChild<QWidget*>(QStringLiteral("client"));
    QVERIFY(target);
    // Below the text boxes, between the category boxes and the buttons, or inside ADDRESS.
    const QPoint pos = where == QLatin1String("Text1") ? QPoint(5, 5) : QPoint(5, 200);
    QCOMPARE(dropOn(target, pos, &data), taken);
    QCOMPARE(program.text(1)->text(), address);
    QCOMPARE(program.text(2)->text(), name);
    QCOMPARE(program.text(3)->text(), QStringLiteral("typed comment"));
    // Nothing is written by a drop.
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LL"));
    QCOMPARE(program.app.run.rec_count, 2);
}

QTEST_MAIN(TestMainDrop)
#include "tst_main_drop.moc"
