// The colours the program sets, read back from the pixels it paints under a light and a dark
// palette: the storage warning, FIND's deleted rows (also selected) and IMPORT's rows that will
// not be written keep their text readable, at least 4.5:1.

#include "gui_fixture.h"
#include "ui/common/palette_colours.h"
#include "ui/common/text_box.h"
#include "ui/find/find_window.h"
#include "ui/import/import_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

using namespace fixture;
using palette_colours::contrastRatio;

namespace {

QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

// A dark desktop theme; its own selection (white on a mid blue, 4:1) reads less well than the
// program must.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(45, 45, 45), base(30, 30, 30), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 110));
    return p;
}

// The desktop's palette changed; the windows hear of it through their event queue.
void usePalette(const QPalette& palette)
{
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
}

struct Painted {
    QColor background; // the colour most pixels have
    QColor ink;        // the pixel that stands out most from it: the letters' full colour
    double ratio = 1;
};

Painted readPixels(const QImage& picture, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xFF000000u];
    Painted painted;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            painted.background = QColor(it.key());
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrastRatio(QColor(it.key()), painted.background);
        if (ratio > painted.ratio) {
            painted.ratio = ratio;
            painted.ink = QColor(it.key());
        }
    }
    return painted;
}

Painted tableRow(QTableView* table, int row)
{
    const QImage picture = table->viewport()->grab().toImage();
    const QRect area(0, table->rowViewportPosition(row), table->viewport()->width(),
                     table->rowHeight(row));
    // A grab at a device pixel ratio above 1 is larger than the widget.
    const qreal scale = picture.devicePixelRatio();
    const QRect scaled(qRound(area.x() * scale), qRound(area.y() * scale),
                       qRound(area.width() * scale), qRound(area.height() * scale));
    return readPixels(picture, scaled & picture.rect());
}

QString describe(const char* what, const Painted& p)
{
    return QStringLiteral("%1: %2 on %3, %4:1")
        .arg(QLatin1String(what), p.ink.name(), p.background.name())
        .arg(p.ratio, 0, 'f', 2);
}

} // namespace

class TestPaletteContrast : public QObject {
    Q_OBJECT
private slots:
    void painted_data();
    void painted();
};

void TestPaletteContrast::painted_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestPaletteContrast::painted()
{
    QFETCH(bool, dark);
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LDL"));
    QFile::copy(QStringLiteral(ZORVAL_TEST_DATA "/firefox-export.html"),
                QStringLiteral("bookmarks.html"));
    Program program;
    QVERIFY(program.start());
    const QPalette before = QApplication::palette();
    // The other palette first: the warning must follow the change of theme while it is shown.
    usePalette(dark ? lightPalette() : darkPalette());

    // The storage warning: 121 bytes will not all be stored.
    program.type(2, QString(121, u'x'));
    QLineEdit* box = program.text(2);
    QVERIFY(!static_cast<TextBox*>(box)->storageNote().isEmpty());
    usePalette(dark ? darkPalette() : lightPalette());
    const QPalette palette = QApplication::palette();
    const QImage picture = box->grab().toImage();
    const Painted warning = readPixels(picture, picture.rect().adjusted(4, 4, -4, -4));
    QVERIFY2(warning.ratio >= palette_colours::ReadableContrast,
             qPrintable(describe("warning", warning)));
    QVERIFY2(warning.background != palette.color(QPalette::Base),
             qPrintable(describe("warning", warning)));

    // FIND's deleted slot 2, as listed and as selected.
    program.shortcut(Qt::Key_F);
    FindWindow* find = program.app.findIfCreated();
    QVERIFY(find);
    find->findChild<QCheckBox*>(QStringLiteral("find_deleted"))->setChecked(true);
    QTRY_VERIFY(!find->searchPending());
    QTableView* table = find->table();
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(table->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("deleted: 2"));
    const Painted deleted = tableRow(table, 1);
    QVERIFY2(deleted.ratio >= palette_colours::ReadableContrast,
             qPrintable(describe("deleted row", deleted)));
    // Dimmed: it reads less strongly than a live row.
    const Painted live = tableRow(table, 0);
    QVERIFY2(deleted.ratio < live.ratio, qPrintable(describe("live row", live)));
    table->setFocus();
    table->selectRow(1);
    const Painted selected = tableRow(table, 1);
    QVERIFY2(selected.ratio >= palette_colours::ReadableContrast,
             qPrintable(describe("selected deleted row", selected)));

    // IMPORT's row 6, a javascript: link that is not written.
    program.action("file_import")->trigger();
    ImportDialog* import = program.app.importDialogIfCreated();
    QVERIFY(import);
    auto* name = import->findChild<QLineEdit*>(QStringLiteral("Text1"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("bookmarks.html"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(!import->isReading()); // read on a thread of its own
    auto* preview = import->findChild<QTableView*>(QStringLiteral("List1"));
    QVERIFY2(preview->model()->index(5, 0).data().toString().endsWith(QLatin1String(": SKIPPED")),
             qPrintable(preview->model()->index(5, 0).data().toString()));
    const Painted skipped = tableRow(preview, 5);
    QVERIFY2(skipped.ratio >= palette_colours::ReadableContrast,
             qPrintable(describe("skipped row", skipped)));
    int written = 0;
    while (
        !preview->model()->index(written, 0).data().toString().endsWith(QLatin1String(": WRITTEN")))
        QVERIFY(++written < preview->model()->rowCount());
    QVERIFY2(skipped.ratio < tableRow(preview, written).ratio,
             qPrintable(describe("skipped", skipped)));

    usePalette(before);
}

QTEST_MAIN(TestPaletteContrast)
#include "tst_palette_contrast.moc"
