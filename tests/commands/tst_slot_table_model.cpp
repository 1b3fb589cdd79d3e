// The rows of FIND's table as read from the data file: a slot that cannot be read shows the
// store's reason in its address cell, and its other cells are empty. Whether a new list keeps
// the rows listed where they are.

#include "commands/slot_table_model.h"
#include "file_fixture.h"
#include "store/data_file.h"
#include "store/store_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace fixture;

class TestSlotTableModel : public QObject {
    Q_OBJECT
private slots:
    void slotThatCannotBeReadTellsWhy();
    void continues_data();
    void continues();
};

void TestSlotTableModel::slotThatCannotBeReadTellsWhy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    putFile(path, slotBytes(liveFlags({1}), "https://a.example.jp/", "a"));
    DataFile file;
    QCOMPARE(file.open(path, nullptr), DataFile::OpenResult::Opened);
    SlotTableModel model;
    model.setDataFile(&file);
    // Slot 2 was listed when the file held two slots; it has been cut since.
    model.setSlots({1, 2}, 2);
    const auto cell = [&model](int row, int column) {
        return model.index(row, column).data().toString();
    };
    QCOMPARE(cell(0, SlotTableModel::AddressColumn), QStringLiteral("https://a.example.jp/"));
    QCOMPARE(cell(1, SlotTableModel::AddressColumn),
             QStringLiteral("Cannot read slot 2 of data file \"%1\": it has 1 slots").arg(path));
    QCOMPARE(cell(1, SlotTableModel::NameColumn), QString());
    QVERIFY(!model.rowAt(1).readable);

    // With no file the rows say that none is open.
    SlotTableModel none;
    none.setSlots({1}, 1);
    QCOMPARE(none.index(0, SlotTableModel::AddressColumn).data().toString(),
             QStringLiteral("No data file is open"));
}

QTEST_GUILESS_MAIN(TestSlotTableModel)
void TestSlotTableModel::continues_data()
{
    QTest::addColumn<bool>("groups");
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<bool>("expected");
    // The rows listed: slots 3 and 8 of a file of 10.
    QTest::newRow("more rows after them") << false << QList<int>{3, 8, 9} << 10 << true;
    QTest::newRow("the same rows") << false << QList<int>{3, 8} << 10 << true;
    QTest::newRow("fewer rows") << false << QList<int>{3} << 10 << false;
    QTest::newRow("another row among them") << false << QList<int>{3, 5, 8} << 10 << false;
    QTest::newRow("another order") << false << QList<int>{8, 3, 9} << 10 << false;
    QTest::newRow("a file of another size") << false << QList<int>{3, 8, 9} << 11 << false;
    QTest::newRow("rows listed as groups") << true << QList<int>{3, 8, 9} << 10 << false;
}

void TestSlotTableModel::continues()
{
    QFETCH(bool, groups);
    QFETCH(QList<int>, list);
    QFETCH(int, slotCount);
    QFETCH(bool, expected);
    SlotTableModel model;
    if (groups)
        model.setGroups({3, 8}, {0}, 10);
    else
        model.setSlots({3, 8}, 10);
    QCOMPARE(model.continues(std::vector<int>(list.begin(), list.end()), slotCount), expected);
}

#include "tst_slot_table_model.moc"
