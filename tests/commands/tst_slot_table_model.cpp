// The rows of FIND's table as read from the data file: a slot that cannot be read shows the
// store's reason in its address cell, and its other cells are empty.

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
#include "tst_slot_table_model.moc"
