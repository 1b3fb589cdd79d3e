// The FIND window through real keys and clicks: typing a query, the count line, sorting, a hit
// shown in main and written back by RECORD UPDATE, OPEN SITE through an opener the test watches.

#include "commands/slot_table_model.h"
#include "gui_fixture.h"
#include "ui/find/find_window.h"
#include "ui/main/site_opener.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>

using namespace fixture;

namespace {

const QString dataName = QStringLiteral("sites.dat");
const QByteArray newsKatakana = "\x83\x6a\x83\x85\x81\x5b\x83\x58"; // ニュース in code page 932

QByteArray sites()
{
    return slotBytes(liveFlags({1}), "https://www.qt.io/", "Qt", "toolkit") +
           slotBytes(liveFlags({2}), "http://news.example/", newsKatakana, "daily") +
           slotBytes(deletedFlags, "http://gone.example/", "Qt old", "gone") +
           slotBytes(liveFlags(), "javascript:alert(1)", "Alert", "script") +
           slotBytes(liveFlags({1, 3}), "example.org/page", "Bare qt", "no scheme");
}

QString caption(int recCount, int dspNo)
{
    return QStringLiteral("FELDO ZORVAL    Ver1.22       REC:%1   DSP:%2").arg(recCount).arg(dspNo);
}

struct Find {
    FindWindow* window = nullptr;
    QLineEdit* text() const { return window->findChild<QLineEdit*>(QStringLiteral("find_text")); }
    QLabel* count() const { return window->findChild<QLabel*>(QStringLiteral("find_count")); }
    QTableView* table() const
    {
        return window->findChild<QTableView*>(QStringLiteral("find_table"));
    }
    QList<int> shownSlots() const
    {
        QList<int> out;
        for (int r = 0; r < table()->model()->rowCount(); ++r)
            out << table()->model()->index(r, 0).data(SlotTableModel::SlotRole).toInt();
        return out;
    }
    void search(const QString& query) const
    {
        text()->setFocus();
        text()->selectAll();
        QTest::keyClick(text(), Qt::Key_Backspace);
        // Key by key, with the text a keyboard layout gives (keyClicks knows only Latin-1 keys).
        for (QChar c : query) {
            QTest::sendKeyEvent(QTest::Press, text(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, text(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        QTRY_VERIFY(!window->searchPending());
    }
    void clickRow(int row) const
    {
        const QRect cell = table()->visualRect(table()->model()->index(row, 1));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

// Ctrl+F from main's focused Text1; find.window is null when no window came up.
Find openFind(Program& program)
{
    program.shortcut(Qt::Key_F);
    Find find{program.app.findIfCreated()};
    if (find.window &&
        !QTest::qWaitFor([&] { return find.window->isVisible() && !find.window->searchPending(); }))
        find.window = nullptr;
    return find;
}

// Records what OPEN SITE hands to the desktop instead of starting a browser.
struct WatchedOpener {
    QList<QUrl> opened;
    SiteOpener saved = siteOpener();
    WatchedOpener()
    {
        siteOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
    }
    ~WatchedOpener() { siteOpener() = saved; }
};

} // namespace

class TestFindWindow : public QObject {
    Q_OBJECT
private slots:
    void findSortShowAndUpdate();
    void firstRowsWhileSearching();
    void wholeListAfterAFullView();
    void japaneseAndDeleted();
    void openSite();
    void duplicates();
    void sizeRemembered();
};

void TestFindWindow::findSortShowAndUpdate()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, sites());
    Program program;
    QVERIFY(program.start());

    Find find = openFind(program);
    QVERIFY(find.window);
    QCOMPARE(find.window->objectName(), QStringLiteral("find"));
    QCOMPARE(find.window->windowTitle(), QStringLiteral("FIND"));
    QCOMPARE(QApplication::focusWidget(), find.text());
    QCOMPARE(find.count()->text(), QStringLiteral("4 of 5 entries"));

    find.search(QStringLiteral("qt"));
    QCOMPARE(find.count()->text(), QStringLiteral("2 of 5 entries"));
    QCOMPARE(find.shownSlots(), (QList<int>{1, 5}));

    // HP NAME ascending: "Bare qt" before "Qt".
    QHeaderView* header = find.table()->horizontalHeader();
    const int x = header->sectionViewportPosition(SlotTableModel::NameColumn) + 10;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), int(SlotTableModel::NameColumn));
    // The order is made off the GUI thread, with the search.
    QTRY_VERIFY(!find.window->searchPending());
    QCOMPARE(find.shownSlots(), (QList<int>{5, 1}));

    // Enter in the search box shows the first hit in main, as VIEW NEXT would.
    QTest::keyClick(find.text(), Qt::Key_Return);
    QTRY_COMPARE(program.main->windowTitle(), caption(5, 5));
    QCOMPARE(program.text(1)->text(),
             QString(QStringLiteral("example.org/page")).leftJustified(120));
    QCOMPARE(program.text(2)->text(), QString(QStringLiteral("Bare qt")).leftJustified(120));
    QVERIFY(program.check(1)->isChecked() && program.check(3)->isChecked());
    QVERIFY(!program.check(2)->isChecked());

    // RECORD UPDATE then writes that very slot.
    // main comes to the front, ready for the record commands.
    QTRY_COMPARE(QApplication::activeWindow(), program.main);
    program.type(3, QStringLiteral("edited"));
    program.shortcut(Qt::Key_U);
    const QByteArray after = folder.read(dataName);
    QCOMPARE(after.mid(4 * 384 + 264, 120), padded("edited", 120));
    QCOMPARE(after.mid(4 * 384, 384),
             slotBytes(liveFlags({1, 3}), "example.org/page", "Bare qt", "edited"));
    QCOMPARE(after.left(4 * 384), sites().left(4 * 384));

    // FIND follows the list while it stays behind main: a new HP NAME shows in its row at once.
    const QModelIndex name = find.table()->model()->index(0, SlotTableModel::NameColumn);
    QCOMPARE(name.data().toString(), QStringLiteral("Bare qt"));
    program.type(2, QStringLiteral("Renamed qt"));
    program.shortcut(Qt::Key_U);
    QCOMPARE(QApplication::activeWindow(), program.main);
    QCOMPARE(name.data().toString(), QStringLiteral("Renamed qt"));
    QCOMPARE(find.shownSlots(), (QList<int>{5, 1}));
}

void TestFindWindow::firstRowsWhileSearching()
{
    // Eight blocks of 3,072 slots; "qt" in slot 1, in the first slot of the fifth block and in
    // the last slot.
    constexpr int Total = 8 * 3072;
    const QByteArray plain = slotBytes(liveFlags(), "http://plain.example/", "plain", "");
    const QByteArray qt = slotBytes(liveFlags({1}), "https://www.qt.io/", "Qt", "toolkit");
    QByteArray data;
    for (int n = 1; n <= Total; ++n)
        data += n == 1 || n == 4 * 3072 + 1 || n == Total ? qt : plain;
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, data);
    Program program;
    QVERIFY(program.start());
    Find find = openFind(program);
    QVERIFY(find.window);

    // What the table hears: each new list, with its rows and the count line then. The first rows'
    // first row is made the current one as soon as it is there.
    QList<QString> lists;
    QAbstractItemModel* model = find.table()->model();
    connect(model, &QAbstractItemModel::modelReset, this, [&] {
        lists << QStringLiteral("%1 rows, %2").arg(model->rowCount()).arg(find.count()->text());
        if (lists.size() == 1)
            find.table()->setCurrentIndex(model->index(0, SlotTableModel::NameColumn));
    });
    // In slot order: slot 1's block is searched, its hit listed while the rest is searched, then
    // the whole list, the current row kept.
    find.search(QStringLiteral("qt"));
    QCOMPARE(lists, (QList<QString>{
                        QStringLiteral("1 rows, 24,576 of 24,576 entries"),
                        QStringLiteral("3 rows, 1 of 24,576 entries so far, still searching..."),
                    }));
    QCOMPARE(find.count()->text(), QStringLiteral("3 of 24,576 entries"));
    QCOMPARE(find.shownSlots(), (QList<int>{1, 4 * 3072 + 1, Total}));
    QCOMPARE(find.table()->currentIndex(), model->index(0, SlotTableModel::NameColumn));

    // Sorted by another column, the rows come once, whole.
    lists.clear();
    QHeaderView* header = find.table()->horizontalHeader();
    const int x = header->sectionViewportPosition(SlotTableModel::AddressColumn) + 10;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QTRY_VERIFY(!find.window->searchPending());
    QCOMPARE(lists, QList<QString>{QStringLiteral("3 rows, 3 of 24,576 entries")});
    QCOMPARE(find.count()->text(), QStringLiteral("3 of 24,576 entries"));
}

void TestFindWindow::wholeListAfterAFullView()
{
    // Every slot of eight blocks holds "qt": the first block's rows fill the table and stay as
    // painted when the whole list comes; the scroll bar then reaches the last row.
    constexpr int Total = 8 * 3072;
    const QByteArray qt = slotBytes(liveFlags({1}), "https://www.qt.io/", "Qt", "toolkit");
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, qt.repeated(Total));
    Program program;
    QVERIFY(program.start());
    Find find = openFind(program);
    QVERIFY(find.window);
    find.search(QStringLiteral("qt"));
    QCOMPARE(find.count()->text(), QStringLiteral("24,576 of 24,576 entries"));
    QTableView* table = find.table();
    QCOMPARE(table->model()->rowCount(), Total);
    // Scrolled by whole rows: at its end the rows that fit show, the last of them the last row.
    const int fit = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
    QCOMPARE(table->verticalScrollBar()->maximum(), Total - fit);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    QCOMPARE(table->rowAt(table->viewport()->height() - 1), Total - 1);
}

void TestFindWindow::japaneseAndDeleted()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, sites());
    Program program;
    QVERIFY(program.start());
    Find find = openFind(program);
    QVERIFY(find.window);

    find.search(QStringLiteral("にゅーす"));
    QCOMPARE(find.shownSlots(), QList<int>{2});
    QCOMPARE(find.count()->text(), QStringLiteral("1 of 5 entries"));

    // Typing waits for a pause before the search; a box clicked starts it at once, with the text
    // as typed so far. Deleted entries are listed when asked for, greyed, and shown with their
    // boxes unchecked.
    find.text()->selectAll();
    QTest::keyClick(find.text(), Qt::Key_Backspace);
    QTest::keyClicks(find.text(), QStringLiteral("QT"));
    QVERIFY(find.window->waitingForTyping());
    QTest::mouseClick(find.window->findChild<QCheckBox*>(QStringLiteral("find_deleted")),
                      Qt::LeftButton);
    QVERIFY(!find.window->waitingForTyping());
    QVERIFY(find.window->searchPending());
    QTRY_VERIFY(!find.window->searchPending());
    QCOMPARE(find.shownSlots(), (QList<int>{1, 3, 5}));
    const QModelIndex gone = find.table()->model()->index(1, SlotTableModel::NameColumn);
    QVERIFY(gone.data(SlotTableModel::DeletedRole).toBool());
    QCOMPARE(gone.data().toString(), QStringLiteral("Qt old"));

    find.clickRow(1);
    QTest::keyClick(find.table(), Qt::Key_Return);
    QTRY_COMPARE(program.main->windowTitle(), caption(5, 3));
    QCOMPARE(program.text(2)->text(), QString(QStringLiteral("Qt old")).leftJustified(120));
    for (int k = 1; k <= 24; ++k)
        QVERIFY(!program.check(k)->isChecked());
    QCOMPARE(folder.read(dataName), sites());
}

void TestFindWindow::openSite()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, sites());
    WatchedOpener opener;
    Program program;
    QVERIFY(program.start());
    Find find = openFind(program);
    QVERIFY(find.window);

    // From the FIND table, Ctrl+Return on the chosen row.
    find.search(QStringLiteral("qt"));
    find.clickRow(0);
    QTest::keyClick(find.table(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.qt.io/"))});
    QCOMPARE(program.main->windowTitle(), caption(5, 0)); // opening shows nothing in main

    // A javascript: address is refused with a warning that names it; nothing is opened.
    find.search(QStringLiteral("alert"));
    const int warnings = int(program.app.warnings().size());
    find.clickRow(0);
    QTest::keyClick(find.table(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(opener.opened.size(), 1);
    QCOMPARE(program.app.warnings().size(), warnings + 1);
    QVERIFY2(program.app.warnings().last().contains(QLatin1String("\"javascript:\"")),
             qPrintable(program.app.warnings().last()));

    // From main, the shown entry's address; one without a scheme is opened as http.
    find.search(QStringLiteral("bare"));
    QTest::keyClick(find.text(), Qt::Key_Return);
    QTRY_COMPARE(program.main->windowTitle(), caption(5, 5));
    QTRY_COMPARE(QApplication::activeWindow(), program.main);
    program.shortcut(Qt::Key_Return);
    QCOMPARE(opener.opened.size(), 2);
    QCOMPARE(opener.opened.last(), QUrl(QStringLiteral("http://example.org/page")));
    QCOMPARE(folder.read(dataName), sites());
}

void TestFindWindow::duplicates()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    const QByteArray data = sites() + slotBytes(liveFlags(), "HTTPS://www.qt.io", "Qt again") +
                            slotBytes(liveFlags(), "http://news.example", "News again") +
                            slotBytes(liveFlags(), "https://www.qt.io/", "Qt third");
    folder.write(dataName, data);
    Program program;
    QVERIFY(program.start());
    Find find = openFind(program);
    QVERIFY(find.window);

    auto* mode = find.window->findChild<QCheckBox*>(QStringLiteral("find_duplicates"));
    QCOMPARE(find.table()->model()->rowCount(), 7);
    QTest::mouseClick(mode, Qt::LeftButton);
    // The entries listed go at once, before the groups come: none is shown under GROUP.
    QCOMPARE(find.table()->model()->rowCount(), 0);
    QTRY_VERIFY(!find.window->searchPending());
    QVERIFY(!find.text()->isEnabled());
    // The largest group first; the deleted slot 3 is in none.
    QCOMPARE(find.shownSlots(), (QList<int>{1, 6, 8, 2, 7}));
    QCOMPARE(find.count()->text(), QStringLiteral("2 groups of the same address: 5 of 8 entries"));
    QCOMPARE(find.table()->model()->headerData(3, Qt::Vertical).toInt(), 2);
    QVERIFY(!find.table()->verticalHeader()->isHidden()); // the GROUP column

    // A row of a group is shown in main like any hit, ready for DELETE.
    find.clickRow(1);
    QTest::keyClick(find.table(), Qt::Key_Return);
    QTRY_COMPARE(program.main->windowTitle(), caption(8, 6));
    QCOMPARE(folder.read(dataName), data);

    QTest::mouseClick(mode, Qt::LeftButton);
    QTRY_VERIFY(!find.window->searchPending());
    QCOMPARE(find.count()->text(), QStringLiteral("7 of 8 entries"));
    QVERIFY(find.table()->verticalHeader()->isHidden());
}

void TestFindWindow::sizeRemembered()
{
    WorkFolder folder;
    folder.writeStandard(dataName);
    folder.write(dataName, sites());
    {
        Program program;
        QVERIFY(program.start());
        Find find = openFind(program);
        QVERIFY(find.window);
        // Within the test screen (800 x 600), as every size the window opens with is.
        find.window->resize(700, 480);
        find.window->close(); // from the frame: the window goes, its size stays
        QTRY_VERIFY(!program.app.findIfCreated());
    }
    QSettings settings(folder.path(QStringLiteral("zorval.ini")), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("find/size")).toSize(), QSize(700, 480));
    {
        Program program;
        QVERIFY(program.start());
        Find find = openFind(program);
        QVERIFY(find.window);
        QCOMPARE(find.window->size(), QSize(700, 480));
    }
    // A broken value means the default size, 960 x 600, made smaller to fit a smaller screen;
    // beside main, the window is moved in to stay inside the screen's available area.
    folder.write(QStringLiteral("zorval.ini"), "[find]\nsize=nonsense\n");
    {
        Program program;
        QVERIFY(program.start());
        Find find = openFind(program);
        QVERIFY(find.window);
        const QRect area = find.window->screen()->availableGeometry();
        QVERIFY(area.width() < 960); // the offscreen screen
        QCOMPARE(find.window->height(), 600 > area.height() - 34 ? area.height() - 34 : 600);
        QVERIFY2(area.contains(find.window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(find.window->frameGeometry().x())
                                .arg(find.window->frameGeometry().y())
                                .arg(find.window->frameGeometry().width())
                                .arg(find.window->frameGeometry().height())));
    }
}

QTEST_MAIN(TestFindWindow)
#include "tst_find_window.moc"
