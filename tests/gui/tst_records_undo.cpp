// RECORD UNDO and RECORD REDO from the FILE menu and their shortcuts: the data file's bytes after
// each, and the slot shown in the main window.

#include "commands/slot_table_model.h"
#include "gui_fixture.h"
#include "store/backup.h"
#include "store/journal.h"
#include "ui/find/find_window.h"
#include "ui/main/del_form.h"

#include <QApplication>
#include <QTableView>

using namespace fixture;

namespace {

const QString dataName = QStringLiteral("sites.dat");

// Builds the exact window title, runs of spaces included. For example, caption(3, 2) ends in
// "REC:3   DSP:2"; the first number counts deleted slots too, and DSP:0 means that no record is
// shown.
QString caption(int recCount, int dspNo)
{
    return QStringLiteral("FELDO ZORVAL    Ver1.22       REC:%1   DSP:%2").arg(recCount).arg(dspNo);
}

void undo(Program& program)
{
    program.shortcut(Qt::Key_R);
}

// Sends the keys itself because Shift is needed along with Ctrl. A window's shortcuts work only
// while that window is active, so main is brought forward and given the focus first.
void redo(Program& program)
{
    program.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    program.text(1)->setFocus();
    QTest::keyClick(program.text(1), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

// initTestCase runs once before the first test and cleanupTestCase once after the last, so all
// tests in between see the same fixed day.
class TestRecordsUndo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The day becomes part of the backup files' names, so it is fixed here to make a name such
        // as sites.dat.2026-12-20 predictable.
        backup::setToday([] { return QDate(2026, 12, 20); });
    }
    void cleanupTestCase() { backup::setToday({}); }
    void menuItems();
    void deleteThenUndoAndRedo();
    void undoFromTheMenuAfterAnAppend();
    void refusedUndoIsTold();
    void nothingToUndoBeeps();
    void restoreFromFind();
    void damagedJournalToldAtStart();
};

void TestRecordsUndo::menuItems()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    // Each row holds the action's object name, its menu text and its keys. The keys are compared
    // as key sequences, so the way they are spelled as text does not matter.
    const struct {
        const char* name;
        const char* caption;
        const char* keys;
    } items[] = {{"file_undo", "RECORD UNDO", "Ctrl+R"},
                 {"file_redo", "RECORD REDO", "Ctrl+Shift+R"}};
    for (const auto& item : items) {
        QAction* action = program.action(item.name);
        QVERIFY(action);
        QCOMPARE(action->text(), QLatin1String(item.caption));
        QCOMPARE(action->shortcut(), QKeySequence(QLatin1String(item.keys)));
        auto* file = program.main->findChild<QMenu*>(QStringLiteral("FILE_MAIN"));
        QVERIFY(file->actions().contains(action));
    }
}

void TestRecordsUndo::deleteThenUndoAndRedo()
{
    WorkFolder folder;
    folder.writeStandard();
    // Two live slots and a deleted one. The deleted slot still counts, which is why the title
    // below says REC:3.
    const QByteArray bytes = patternFile("LLD");
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    program.shortcut(Qt::Key_N); // VIEW NEXT shows slot 1
    program.shortcut(Qt::Key_N); // and slot 2
    QCOMPARE(program.app.run.dsp_no, 2);
    program.shortcut(Qt::Key_D);
    DelForm* form = program.app.del_form();
    QTRY_VERIFY(form->isVisible());
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    // Only the 24 flag bytes of slot 2 are expected to change: address, name and comment stay in
    // the file, which is what makes bringing the entry back possible.
    const QByteArray deleted =
        withSlot(bytes, 2, slotBytes(deletedFlags, "http://slot2/", "Site 2", "live"));
    QCOMPARE(folder.read(dataName), deleted);
    // After a deletion no record is shown. Undo and redo, in contrast, both show the slot they
    // changed.
    QCOMPARE(program.app.run.dsp_no, 0);

    undo(program);
    // The file is as it was before the delete, and slot 2 is shown again, boxes and all.
    QCOMPARE(folder.read(dataName), bytes);
    QCOMPARE(program.app.run.dsp_no, 2);
    QCOMPARE(program.main->windowTitle(), caption(3, 2));
    QCOMPARE(program.text(1)->text(), QString::fromLatin1(padded("http://slot2/", 120)));
    // Slot 2 of the pattern carries category 2 alone, so exactly one of the 24 boxes must be
    // ticked.
    for (int k = 1; k <= 24; ++k)
        QCOMPARE(program.check(k)->isChecked(), k == 2);

    redo(program);
    QCOMPARE(folder.read(dataName), deleted);
    QCOMPARE(program.app.run.dsp_no, 2);
    for (int k = 1; k <= 24; ++k)
        QVERIFY(!program.check(k)->isChecked());
    QVERIFY2(program.app.warnings().isEmpty(), qPrintable(program.app.warnings().join(u'\n')));
    // The day's backup holds the file as it was before the day's first write.
    program.app.run.safety.finishBackup(nullptr);
    // Delete, undo and redo have each written by now, and the file ends up in its deleted state. A
    // copy refreshed after the last write would differ from these bytes.
    QCOMPARE(folder.read(QStringLiteral("backup/sites.dat.2026-12-20")), bytes);
    QCOMPARE(folder.read(QStringLiteral("backup/env.dat.2026-12-20")),
             folder.read(QStringLiteral("env.dat")));
}

void TestRecordsUndo::undoFromTheMenuAfterAnAppend()
{
    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile("L");
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    program.type(1, QStringLiteral("http://new.example/"));
    program.shortcut(Qt::Key_A);
    QCOMPARE(program.app.run.rec_count, 2);
    program.menuItem("FILE_MAIN", Qt::Key_F, "file_undo");
    // An append at the end is undone as a deleted slot: the file keeps its length.
    QCOMPARE(folder.read(dataName), bytes + slotBytes(deletedFlags, "http://new.example/", "", ""));
    // The undone append still counts as a slot, so REC stays 2, and slot 2 is the one shown.
    QCOMPARE(program.main->windowTitle(), caption(2, 2));
    program.menuItem("FILE_MAIN", Qt::Key_F, "file_redo");
    // Redo makes the same slot live again in place, with no category ticked; a second append would
    // have made the file longer.
    QCOMPARE(folder.read(dataName), bytes + slotBytes(liveFlags(), "http://new.example/", "", ""));
}

void TestRecordsUndo::refusedUndoIsTold()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(dataName, patternFile("LL"));
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    program.shortcut(Qt::Key_N);
    program.type(2, QStringLiteral("Renamed"));
    // This update is the write that undo will try to take back; it leaves a changed name in slot
    // 1.
    program.shortcut(Qt::Key_U);
    // Another program rewrites slot 1 behind this one's back.
    QFile file(folder.path(dataName));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // ReadWrite does not cut the file, and writing starts at offset 0, so exactly slot 1 is
    // overwritten. The contents made for number 7 differ both from the original slot 1 and from
    // the update.
    QCOMPARE(file.write(patternSlot('L', 7)), 384);
    file.close();
    // Read after the foreign write: the refused undo must leave these bytes alone, neither
    // restoring the old name nor putting back the updated one.
    const QByteArray changed = folder.read(dataName);
    undo(program);
    QCOMPARE(folder.read(dataName), changed);
    QCOMPARE(program.app.warnings().size(), 1);
    QVERIFY(program.app.warnings()[0].startsWith(QStringLiteral("Slot 1 has been changed")));
    // The warning must also be on the screen as a child of main, not only in the list the program
    // keeps.
    auto* box = program.main->findChild<QWidget*>(QStringLiteral("warning"));
    QVERIFY(box && box->isVisible());
}

void TestRecordsUndo::nothingToUndoBeeps()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(dataName, patternFile("L"));
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    undo(program);
    redo(program);
    // One beep for each of the two commands. Having nothing to do is no failure, so no warning
    // appears.
    QCOMPARE(program.app.beepCount(), 2);
    QVERIFY(program.app.warnings().isEmpty());
    QCOMPARE(folder.read(dataName), patternFile("L"));
    // Nothing was written, so nothing was backed up or journaled.
    QVERIFY(!folder.exists(QStringLiteral("backup")));
    QVERIFY(!folder.exists(QStringLiteral("sites.dat.journal")));
}

// The wrong entry deleted, then found among the deleted entries of FIND and restored: the file is
// byte for byte as before the delete, categories and all.
void TestRecordsUndo::restoreFromFind()
{
    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile("LLL");
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    program.shortcut(Qt::Key_N);
    program.shortcut(Qt::Key_N);
    program.shortcut(Qt::Key_D);
    DelForm* form = program.app.del_form();
    QTRY_VERIFY(form->isVisible());
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(folder.read(dataName) != bytes);

    program.shortcut(Qt::Key_F);
    FindWindow* find = program.app.findIfCreated();
    QVERIFY(find);
    // Results arrive some time after the window is shown. Waiting until no search is pending keeps
    // the following checks from looking at a half-filled table.
    QTRY_VERIFY(find->isVisible() && !find->searchPending());
    auto* restore = find->findChild<QPushButton*>(QStringLiteral("find_restore"));
    QVERIFY(restore);
    // The restore button appears only once the box for deleted entries has been ticked.
    QVERIFY(!restore->isVisible());
    QTest::mouseClick(find->findChild<QCheckBox*>(QStringLiteral("find_deleted")), Qt::LeftButton);
    QVERIFY(restore->isVisible());
    auto* text = find->findChild<QLineEdit*>(QStringLiteral("find_text"));
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("slot2"));
    QTRY_VERIFY(!find->searchPending());
    QTableView* table = find->table();
    QCOMPARE(table->model()->rowCount(), 1);
    QVERIFY(table->model()->index(0, 0).data(SlotTableModel::DeletedRole).toBool());
    // An item view takes its mouse events on the viewport, and visualRect gives positions in the
    // viewport's coordinates. The click selects the row that the restore button will act on.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 1)).center());
    QTest::mouseClick(restore, Qt::LeftButton);

    QCOMPARE(folder.read(dataName), bytes);
    QCOMPARE(program.app.run.dsp_no, 2);
    QCOMPARE(program.main->windowTitle(), caption(3, 2));
    for (int k = 1; k <= 24; ++k)
        QCOMPARE(program.check(k)->isChecked(), k == 2);
    // The row stays in the table but is now live, so the list follows the write without a new
    // search.
    QVERIFY(!table->model()->index(0, 0).data(SlotTableModel::DeletedRole).toBool());
    QVERIFY2(program.app.warnings().isEmpty(), qPrintable(program.app.warnings().join(u'\n')));
    // RESTORE is a write like any other: RECORD UNDO deletes the entry again.
    QTRY_COMPARE(QApplication::activeWindow(), program.main);
    undo(program);
    QVERIFY(folder.read(dataName) != bytes);
    // Slot 2 starts at byte 384, and its first 24 bytes are the flags; a deleted slot has '?' in
    // all of them.
    QCOMPARE(folder.read(dataName).mid(384, 24), QByteArray(24, '?'));
}

// A journal whose end is not a whole record (a crash in the middle of its write): the start-up
// tells it, the data file is read as ever, and the record before the damage can still be undone.
void TestRecordsUndo::damagedJournalToldAtStart()
{
    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile("LL");
    folder.write(dataName, bytes);
    {
        // The block ends this first run before its journal is touched, so the second Program knows
        // of the update only through what is on disk.
        Program program;
        QVERIFY(program.start());
        QVERIFY(QTest::qWaitForWindowActive(program.main));
        program.shortcut(Qt::Key_N);
        program.type(2, QStringLiteral("Renamed"));
        program.shortcut(Qt::Key_U);
    }
    const QByteArray updated = folder.read(dataName);
    QVERIFY(updated != bytes);
    QByteArray journal = folder.read(QStringLiteral("sites.dat.journal"));
    // Keeps the first whole record and then adds 13 bytes that form none. The local variable does
    // not hide the namespace of the same name, because a name before "::" is looked up among
    // namespaces and types only.
    journal.truncate(journal::RecordSize);
    folder.write(QStringLiteral("sites.dat.journal"), journal + "half a record");

    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    QCOMPARE(program.app.warnings().size(), 1);
    QVERIFY2(program.app.warnings()[0].contains(QStringLiteral("sites.dat.journal")),
             qPrintable(program.app.warnings()[0]));
    // Both slots are counted and none is shown, as after any start: the damage to the journal does
    // not touch the reading of the data file.
    QCOMPARE(program.main->windowTitle(), caption(2, 0));
    undo(program);
    QCOMPARE(folder.read(dataName), bytes);
}

QTEST_MAIN(TestRecordsUndo)
#include "tst_records_undo.moc"
