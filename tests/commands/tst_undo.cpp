#include "commands/item_editing.h"
#include "commands/slot_write.h"
#include "commands/undo.h"
#include "file_fixture.h"
#include "store/backup.h"
#include "store/env_ops.h"
#include "store/journal.h"
#include "store/posix_io.h"
#include "store/store_fixture.h"
#include "store_reports.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

QByteArray slotBytes(const QByteArray& flags, const QByteArray& address,
                     const QByteArray& name = "name", const QByteArray& comment = "comment")
{
    return fixture::slotBytes(flags, address, name, comment);
}

const QByteArray deletedFlags(24, '?');
const QByteArray liveA = slotBytes("@.@.....................", "http://a.example/");
const QByteArray deletedB = slotBytes(deletedFlags, "http://b.example/", "B", "gone");
const QByteArray liveC = slotBytes("...........@............", "http://c.example/");
const QByteArray startFile = liveA + deletedB + liveC;

SiteRecord recordOf(const QByteArray& bytes)
{
    return slot::decode(bytes.constData(), bytes.size());
}

QByteArray withSlot(QByteArray file, int n, const QByteArray& bytes)
{
    const qsizetype at = qsizetype(n - 1) * slot::Size;
    return at >= file.size() ? file + bytes : file.replace(at, slot::Size, bytes);
}

// A working folder with sites.dat open as the program opens it: the data file, then its
// safety net.
class Work {
public:
    explicit Work(const QByteArray& data = startFile) : m_old(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        putFile(dataPath(), data);
        open();
    }
    ~Work()
    {
        run.safety.close();
        run.data_handle.close();
        QDir::setCurrent(m_old);
    }
    void open()
    {
        QString message;
        run.data_file = dataPath();
        QVERIFY(run.data_handle.open(run.data_file, reported::into(&message)) ==
                DataFile::OpenResult::Opened);
        run.rec_count = run.data_handle.slotCount();
        QStringList warnings;
        openSafetyNet(run, &warnings);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }
    void reopen()
    {
        run.safety.close();
        run.data_handle.close();
        open();
    }
    QString dataPath() const { return m_dir.filePath(QStringLiteral("sites.dat")); }
    QString journalPath() const { return dataPath() + QStringLiteral(".journal"); }
    QByteArray data() const { return fileBytes(dataPath()); }
    QByteArray journalBytes() const { return fileBytes(journalPath()); }
    bool write(int n, const QByteArray& bytes)
    {
        QString message;
        const bool ok = reported::done(writeSlot(run, n, recordOf(bytes)), &message);
        if (!ok)
            qWarning("%s", qPrintable(message));
        return ok;
    }
    // A change made by another program: straight into the file, not through the journal.
    void writeBehindTheBack(int n, const QByteArray& bytes) const
    {
        QFile file(dataPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(n - 1) * slot::Size));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    RunState run;

private:
    QString m_old;
    QTemporaryDir m_dir;
};

} // namespace

class TestUndo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        backup::setToday([] { return QDate(2026, 12, 20); });
    }
    void cleanupTestCase() { backup::setToday({}); }

    void undoGivesTheFileBack_data();
    void undoGivesTheFileBack();
    void undoOfAnAppendAtTheEndMarksTheSlotDeleted();
    void severalUndosWalkBackAndRedosForward();
    void newWriteEndsRedo();
    void undoRefusedWhenTheSlotChanged_data();
    void undoRefusedWhenTheSlotChanged();
    void redoRefusedWhenTheSlotChanged();
    void undoAfterTheProgramStartsAgain();
    void undoPastADamagedJournalTail();
    void nothingToUndoOrRedo();
    void readOnlyCopyWritesNothing();
    void restore_data();
    void restore();
    void restoreIsUndoable();
    void journalThatCannotBeWrittenStopsTheWrite();
    void fullDiskDuringTheJournalWrite();
    void failedSlotWriteTakesItsRecordBack();
    void firstWriteOfTheDayMakesTheBackup();
    void writesDuringTheBackupCopyLeaveItAsBefore();
    void importIsOneStep();
    void interruptedImportTakenBackAtTheStart();
    void redoOfAnImportOutlivesTheCutBack();
    void tornSlotPutBackAtTheStart();
    void damagedRecordToldAndSkipped();
    void limitsFromTheSettingsFile_data();
    void limitsFromTheSettingsFile();
    void journalKeepsTheNumberSet();
};

void TestUndo::undoGivesTheFileBack_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("APPEND into the deleted slot")
        << 2 << slotBytes("@.......................", "http://new.example/", "New", "");
    QTest::newRow("UPDATE") << 1
                            << slotBytes("@.@.@...................", "http://a.example/x", "A2");
    QTest::newRow("DELETE") << 3 << slotBytes(deletedFlags, "http://c.example/");
    QTest::newRow("DELETE after editing the fields")
        << 1 << slotBytes(deletedFlags, "http://typed.example/", "typed", "typed");
    // Bytes that are no code page 932 text come back as they were.
    QTest::newRow("UPDATE of a slot of odd bytes")
        << 3 << slotBytes("........................", "http://\x81/", "\xff\xfe");
}

void TestUndo::undoGivesTheFileBack()
{
    QFETCH(int, slot);
    QFETCH(QByteArray, written);
    Work work;
    QVERIFY(work.write(slot, written));
    const QByteArray afterWrite = work.data();
    QCOMPARE(afterWrite, withSlot(startFile, slot, slot::encode(recordOf(written))));

    const SlotOutcome undone = undoWrite(work.run);
    QCOMPARE(int(undone.result), int(SlotOutcome::Result::Written));
    QCOMPARE(undone.slot, slot);
    QCOMPARE(work.data(), startFile);
    QCOMPARE(slot::encode(undone.record),
             slot::encode(recordOf(startFile.mid((slot - 1) * slot::Size, slot::Size))));

    const SlotOutcome redone = redoWrite(work.run);
    QCOMPARE(int(redone.result), int(SlotOutcome::Result::Written));
    QCOMPARE(redone.slot, slot);
    QCOMPARE(work.data(), afterWrite);
}

void TestUndo::undoOfAnAppendAtTheEndMarksTheSlotDeleted()
{
    Work work;
    const QByteArray appended = slotBytes("..@.....................", "http://d.example/", "D");
    QVERIFY(work.write(4, appended));
    QCOMPARE(undoWrite(work.run).slot, 4);
    // The file keeps its length; the new slot is a deleted one that keeps its texts.
    QCOMPARE(work.data(), startFile + slotBytes(deletedFlags, "http://d.example/", "D"));
    QCOMPARE(int(redoWrite(work.run).result), int(SlotOutcome::Result::Written));
    QCOMPARE(work.data(), startFile + appended);
}

void TestUndo::severalUndosWalkBackAndRedosForward()
{
    Work work;
    const QByteArray one = slotBytes("@.......................", "http://1.example/");
    const QByteArray two = slotBytes(".@......................", "http://2.example/");
    const QByteArray three = slotBytes(deletedFlags, "http://1.example/");
    QVERIFY(work.write(2, one));
    const QByteArray afterOne = work.data();
    QVERIFY(work.write(3, two));
    const QByteArray afterTwo = work.data();
    QVERIFY(work.write(2, three));
    const QByteArray afterThree = work.data();

    QCOMPARE(undoWrite(work.run).slot, 2);
    QCOMPARE(work.data(), afterTwo);
    QCOMPARE(undoWrite(work.run).slot, 3);
    QCOMPARE(work.data(), afterOne);
    QCOMPARE(undoWrite(work.run).slot, 2);
    QCOMPARE(work.data(), startFile);
    QCOMPARE(int(undoWrite(work.run).result), int(SlotOutcome::Result::Nothing));

    QCOMPARE(redoWrite(work.run).slot, 2);
    QCOMPARE(work.data(), afterOne);
    QCOMPARE(redoWrite(work.run).slot, 3);
    // Undo and redo mix: one back, then forward to the end.
    QCOMPARE(undoWrite(work.run).slot, 3);
    QCOMPARE(work.data(), afterOne);
    QCOMPARE(redoWrite(work.run).slot, 3);
    QCOMPARE(redoWrite(work.run).slot, 2);
    QCOMPARE(work.data(), afterThree);
    QCOMPARE(int(redoWrite(work.run).result), int(SlotOutcome::Result::Nothing));
}

void TestUndo::newWriteEndsRedo()
{
    Work work;
    QVERIFY(work.write(1, slotBytes("@.......................", "http://x.example/")));
    QVERIFY(undoWrite(work.run).result == SlotOutcome::Result::Written);
    QVERIFY(work.write(3, slotBytes("@.......................", "http://y.example/")));
    const QByteArray now = work.data();
    QCOMPARE(int(redoWrite(work.run).result), int(SlotOutcome::Result::Nothing));
    QCOMPARE(work.data(), now);
    // The undo goes to the new write, then past the undone one to what came before it.
    QCOMPARE(undoWrite(work.run).slot, 3);
    QCOMPARE(work.data(), startFile);
    QCOMPARE(int(undoWrite(work.run).result), int(SlotOutcome::Result::Nothing));
}

void TestUndo::undoRefusedWhenTheSlotChanged_data()
{
    QTest::addColumn<QByteArray>("changed");
    QTest::newRow("another program's entry")
        << slotBytes("........................", "http://other.example/");
    QTest::newRow("one byte of the comment")
        << slotBytes("@.......................", "http://x.example/", "name", "commenT");
}

void TestUndo::undoRefusedWhenTheSlotChanged()
{
    QFETCH(QByteArray, changed);
    Work work;
    QVERIFY(work.write(1, slotBytes("@.......................", "http://x.example/")));
    work.writeBehindTheBack(1, changed);
    const QByteArray data = work.data();
    const QByteArray journal = work.journalBytes();
    const SlotOutcome outcome = undoWrite(work.run);
    QCOMPARE(int(outcome.result), int(SlotOutcome::Result::Refused));
    QVERIFY(outcome.error);
    QVERIFY2(messages::text(*outcome.error).contains(QStringLiteral("Slot 1 has been changed")),
             qPrintable(messages::text(*outcome.error)));
    QCOMPARE(work.data(), data);
    QCOMPARE(work.journalBytes(), journal);
}

void TestUndo::redoRefusedWhenTheSlotChanged()
{
    Work work;
    QVERIFY(work.write(1, slotBytes("@.......................", "http://x.example/")));
    QVERIFY(undoWrite(work.run).result == SlotOutcome::Result::Written);
    work.writeBehindTheBack(1, liveC);
    const QByteArray data = work.data();
    const SlotOutcome outcome = redoWrite(work.run);
    QCOMPARE(int(outcome.result), int(SlotOutcome::Result::Refused));
    QCOMPARE(work.data(), data);
}

void TestUndo::undoAfterTheProgramStartsAgain()
{
    Work work;
    QVERIFY(work.write(2, slotBytes("@.......................", "http://x.example/")));
    QVERIFY(work.write(3, slotBytes(deletedFlags, "http://c.example/")));
    QVERIFY(undoWrite(work.run).result == SlotOutcome::Result::Written);
    work.reopen();
    // The undo of slot 3 is in the journal too: the next undo is slot 2's write, the redo slot 3.
    QCOMPARE(undoWrite(work.run).slot, 2);
    QCOMPARE(work.data(), startFile);
    QCOMPARE(redoWrite(work.run).slot, 2);
    QCOMPARE(redoWrite(work.run).slot, 3);
}

void TestUndo::undoPastADamagedJournalTail()
{
    Work work;
    QVERIFY(work.write(2, slotBytes("@.......................", "http://x.example/")));
    const QByteArray y = slotBytes("@.......................", "http://y.example/");
    QVERIFY(work.write(1, y));
    work.run.safety.close();
    work.run.data_handle.close();
    // The last record cut short, as by a crash in the middle of its write.
    QFile::resize(work.journalPath(), journal::RecordSize + 300);
    QString message;
    QVERIFY(work.run.data_handle.open(work.dataPath(), reported::into(&message)) ==
            DataFile::OpenResult::Opened);
    QStringList warnings;
    openSafetyNet(work.run, &warnings);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("300 bytes")), qPrintable(warnings[0]));
    // Slot 1's write has no record left; slot 2's can still be undone.
    QCOMPARE(undoWrite(work.run).slot, 2);
    QCOMPARE(work.data(), withSlot(startFile, 1, y));
}

void TestUndo::nothingToUndoOrRedo()
{
    Work work;
    QCOMPARE(int(undoWrite(work.run).result), int(SlotOutcome::Result::Nothing));
    QCOMPARE(int(redoWrite(work.run).result), int(SlotOutcome::Result::Nothing));
    QCOMPARE(work.data(), startFile);
    QVERIFY(!QFile::exists(work.journalPath()));
}

void TestUndo::readOnlyCopyWritesNothing()
{
    Work work;
    QVERIFY(work.write(1, slotBytes("@.......................", "http://x.example/")));
    const QByteArray data = work.data();
    const QByteArray journal = work.journalBytes();
    // A second copy of the program: the file is locked by the first.
    RunState second;
    QString message;
    QCOMPARE(second.data_handle.open(work.dataPath(), reported::into(&message)),
             DataFile::OpenResult::OpenedReadOnly);
    openSafetyNet(second, nullptr);
    for (const SlotOutcome& outcome :
         {undoWrite(second), redoWrite(second), restoreSlot(second, 2)}) {
        QCOMPARE(int(outcome.result), int(SlotOutcome::Result::Failed));
        QVERIFY(outcome.error);
        QVERIFY2(messages::text(*outcome.error).contains(QStringLiteral("read-only")),
                 qPrintable(messages::text(*outcome.error)));
    }
    QVERIFY(!reported::done(writeSlot(second, 1, recordOf(liveC)), &message));
    QCOMPARE(work.data(), data);
    QCOMPARE(work.journalBytes(), journal);
}

void TestUndo::restore_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("deleteFirst"); // deleted through the program, so journaled
    QTest::addColumn<QByteArray>("expected");
    // The deletion is in the journal: the slot comes back byte for byte, categories and all.
    QTest::newRow("deleted by the program") << 1 << true << liveA;
    QTest::newRow("deleted before the journal")
        << 2 << false << slotBytes(QByteArray(24, '.'), "http://b.example/", "B", "gone");
}

void TestUndo::restore()
{
    QFETCH(int, slot);
    QFETCH(bool, deleteFirst);
    QFETCH(QByteArray, expected);
    Work work;
    if (deleteFirst) {
        QByteArray deleted = startFile.mid((slot - 1) * slot::Size, slot::Size);
        deleted.replace(0, 24, deletedFlags);
        QVERIFY(work.write(slot, deleted));
    }
    const SlotOutcome outcome = restoreSlot(work.run, slot);
    QCOMPARE(int(outcome.result), int(SlotOutcome::Result::Written));
    QCOMPARE(outcome.slot, slot);
    QCOMPARE(work.data(), withSlot(startFile, slot, expected));
    QCOMPARE(slot::encode(outcome.record), expected);
}

void TestUndo::restoreIsUndoable()
{
    Work work;
    QVERIFY(work.write(3, slotBytes(deletedFlags, "http://c.example/")));
    const QByteArray deleted = work.data();
    QVERIFY(restoreSlot(work.run, 3).result == SlotOutcome::Result::Written);
    QCOMPARE(work.data(), startFile);
    QCOMPARE(undoWrite(work.run).slot, 3);
    QCOMPARE(work.data(), deleted);
    // A live slot is not restored.
    const SlotOutcome live = restoreSlot(work.run, 1);
    QCOMPARE(int(live.result), int(SlotOutcome::Result::Refused));
    QCOMPARE(work.data(), deleted);
    // An appended slot undone at the end is deleted with its marks in the journal.
    QVERIFY(work.write(4, slotBytes("@@@.....................", "http://d.example/")));
    QVERIFY(undoWrite(work.run).result == SlotOutcome::Result::Written);
    QVERIFY(restoreSlot(work.run, 4).result == SlotOutcome::Result::Written);
    QCOMPARE(work.data().right(slot::Size),
             slotBytes("@@@.....................", "http://d.example/"));
}

void TestUndo::journalThatCannotBeWrittenStopsTheWrite()
{
    Work work;
    work.run.safety.close();
    // Something that is no journal stands at its name.
    QVERIFY(QDir().mkdir(work.journalPath()));
    QStringList warnings;
    openSafetyNet(work.run, &warnings);
    QCOMPARE(warnings.size(), 1);
    QString message;
    QVERIFY(!reported::done(writeSlot(work.run, 1, recordOf(liveC)), &message));
    QVERIFY2(message.contains(work.journalPath()) &&
                 message.contains(QStringLiteral("nothing was written")),
             qPrintable(message));
    QCOMPARE(work.data(), startFile);
}

void TestUndo::fullDiskDuringTheJournalWrite()
{
    Work work;
    QVERIFY(work.write(1, slotBytes("@.......................", "http://x.example/")));
    QVERIFY(work.write(2, slotBytes("@.......................", "http://y.example/")));
    const QByteArray data = work.data();
    const QByteArray journal = work.journalBytes();
    // The day's backup, still being copied on its thread, ends before the fork: the child has no
    // such thread, and a lock it held would stay held there.
    work.run.safety.finishBackup(nullptr);
    // No write may reach past 100 bytes into the third record's place: the data file (three
    // slots) is below that, the record is not.
    const int status = inChild([&] {
        if (!fillDiskAt(rlim_t(2 * journal::RecordSize + 100)))
            return false;
        QString message;
        return !reported::done(writeSlot(work.run, 3, recordOf(liveA)), &message) &&
               message.contains(QStringLiteral("journal"));
    });
    QCOMPARE(status, 0);
    QCOMPARE(work.data(), data);
    QCOMPARE(work.journalBytes(), journal);
}

void TestUndo::failedSlotWriteTakesItsRecordBack()
{
    // A data file of ten slots; files may not grow past it: the journal's first record fits,
    // the slot appended at the end does not.
    QByteArray ten;
    for (int k = 0; k < 10; ++k)
        ten += liveA;
    Work work(ten);
    const int status = inChild([&] {
        if (!fillDiskAt(rlim_t(ten.size())))
            return false;
        QString message;
        return !reported::done(writeSlot(work.run, 11, recordOf(liveC)), &message) &&
               work.run.safety.journalIfOpen().records().empty();
    });
    QCOMPARE(status, 0);
    QCOMPARE(work.data(), ten);
    QCOMPARE(work.journalBytes(), QByteArray());
}

void TestUndo::firstWriteOfTheDayMakesTheBackup()
{
    Work work;
    putFile(QDir::current().filePath(QStringLiteral("env.dat")), "env\r\n");
    work.run.item_file = QStringLiteral("env001.zvl");
    putFile(QDir::current().filePath(work.run.item_file), "items\r\n");
    QVERIFY(work.write(1, liveC));
    QString warning;
    work.run.safety.finishBackup(reported::into(&warning));
    QVERIFY2(warning.isEmpty(), qPrintable(warning));
    QCOMPARE(fileBytes(QStringLiteral("backup/sites.dat.2026-12-20")), startFile);
    QCOMPARE(fileBytes(QStringLiteral("backup/env.dat.2026-12-20")), QByteArray("env\r\n"));
    QCOMPARE(fileBytes(QStringLiteral("backup/env001.zvl.2026-12-20")), QByteArray("items\r\n"));
    QVERIFY(work.write(2, liveC));
    QCOMPARE(fileBytes(QStringLiteral("backup/sites.dat.2026-12-20")), startFile);
}

// The day's first write goes on while its backup is still being copied, and so do the writes after
// it: the copy still ends up the file as it was before the first, whether a write lands in a part
// already copied, one not yet read, the same slot twice, a slot added at the end, or an undo; and
// env.dat and the item entry file, saved again meanwhile (SET DATA, ITEM SAVE), are copied as they
// were before it too.
void TestUndo::writesDuringTheBackupCopyLeaveItAsBefore()
{
    // Longer than one chunk of the copy, so that it can be held halfway.
    constexpr int Slots = 44'000;
    QByteArray start;
    start.reserve(qsizetype(Slots) * slot::Size);
    for (int n = 1; n <= Slots; ++n)
        start += slotBytes("@.......................",
                           "http://site" + QByteArray::number(n) + ".example/");
    Work work(start);
    const QString dataPath = work.dataPath();
    const QByteArray envBefore = "Current Environment Data File = 1\r\n";
    const QByteArray itemsBefore = "Before\r\n";
    putFile(QDir::current().filePath(QStringLiteral("env.dat")), envBefore);
    work.run.env_no = 1;
    work.run.item_file = QStringLiteral("env001.zvl");
    work.run.shownCategoriesFile = work.run.item_file;
    putFile(QDir::current().filePath(work.run.item_file), itemsBefore);
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool go = false;
    backup::setCopyStep([&](const QString& source, qint64 copied) {
        if (source != dataPath || copied == 0)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
    });
    const auto release = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
        changed.notify_all();
    };
    // A check that fails while the copy is held must not leave it waiting for ever.
    const auto unhold = qScopeGuard([&] {
        release();
        QString ignored;
        work.run.safety.finishBackup(reported::into(&ignored));
        backup::setCopyStep({});
    });

    // The first write returns before the copy has read the slot it writes.
    QVERIFY(work.write(Slots, liveC));
    {
        std::unique_lock<std::mutex> lock(mutex);
        QVERIFY(changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; }));
    }
    QVERIFY(!QFile::exists(QStringLiteral("backup/sites.dat.2026-12-20")));
    QVERIFY(work.write(1, liveC));
    QVERIFY(work.write(Slots - 50, liveA));
    QVERIFY(work.write(Slots - 50, liveC));
    QCOMPARE(int(undoWrite(work.run).result), int(SlotOutcome::Result::Written));
    QVERIFY(work.write(Slots + 1, liveA));
    EnvTable table = EnvTable::initial();
    table.data_path[0] = dataPath;
    StoreError saved;
    QVERIFY(save_env_file(work.run, table, &saved));
    ItemEntry entry;
    entry.title = QStringLiteral("After");
    QVERIFY(!commands::save_item_file(work.run, table, entry));
    release();
    QString warning;
    work.run.safety.finishBackup(reported::into(&warning));
    backup::setCopyStep({});
    QVERIFY2(warning.isEmpty(), qPrintable(warning));
    QCOMPARE(fileBytes(QStringLiteral("backup/env.dat.2026-12-20")), envBefore);
    QCOMPARE(fileBytes(QStringLiteral("backup/env001.zvl.2026-12-20")), itemsBefore);
    QCOMPARE(fileBytes(QStringLiteral("env001.zvl")).left(7), QByteArray("After\r\n"));
    QVERIFY(fileBytes(QStringLiteral("env.dat")).contains(QFile::encodeName(dataPath)));

    const QByteArray now =
        withSlot(withSlot(withSlot(withSlot(start, Slots, liveC), 1, liveC), Slots - 50, liveA),
                 Slots + 1, liveA);
    QVERIFY(work.data() == now);
    QVERIFY(fileBytes(QStringLiteral("backup/sites.dat.2026-12-20")) == start);
    // The next day's copy is the file as that day found it.
    backup::setToday([] { return QDate(2026, 12, 21); });
    QVERIFY(work.write(2, liveA));
    work.run.safety.finishBackup(reported::into(&warning));
    backup::setToday([] { return QDate(2026, 12, 20); });
    QVERIFY(fileBytes(QStringLiteral("backup/sites.dat.2026-12-21")) == now);
}

void TestUndo::limitsFromTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("records");
    QTest::newRow("no settings file") << QByteArray() << 7 << 1000;
    QTest::newRow("both set") << QByteArray("[backup]\nkept=3\n[journal]\nrecords=50\n") << 3 << 50;
    QTest::newRow("not numbers") << QByteArray("[backup]\nkept=many\n[journal]\nrecords=\n") << 7
                                 << 1000;
    QTest::newRow("zero and negative")
        << QByteArray("[backup]\nkept=0\n[journal]\nrecords=-5\n") << 7 << 1000;
}

void TestUndo::limitsFromTheSettingsFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, kept);
    QFETCH(int, records);
    Work work;
    if (!ini.isEmpty())
        putFile(QDir::current().filePath(QStringLiteral("zorval.ini")), ini);
    const SafetyLimits limits = safetyLimits();
    QCOMPARE(limits.backupsKept, kept);
    QCOMPARE(limits.journalRecords, records);
}

void TestUndo::journalKeepsTheNumberSet()
{
    Work work;
    putFile(QDir::current().filePath(QStringLiteral("zorval.ini")), "[journal]\nrecords=2\n");
    work.reopen();
    for (int k = 1; k <= 3; ++k)
        QVERIFY(work.write(k, liveC));
    work.reopen();
    // Opened again, the journal holds the newest two writes: two undos, then nothing.
    QCOMPARE(int(work.run.safety.journalIfOpen().records().size()), 2);
    QCOMPARE(undoWrite(work.run).slot, 3);
    QCOMPARE(undoWrite(work.run).slot, 2);
    QCOMPARE(int(undoWrite(work.run).result), int(SlotOutcome::Result::Nothing));
    QCOMPARE(work.data(), withSlot(startFile, 1, liveC));
}

namespace {

// 1,204 slots to import, each its own.
QByteArray importBatch()
{
    QByteArray batch;
    for (int i = 1; i <= 1204; ++i)
        batch += slotBytes("@.......................", "http://import/" + QByteArray::number(i),
                           "Imported");
    return batch;
}

} // namespace

// RECORD UNDO right after an import takes all of it back, the file cut back to its old length
// byte for byte (here a short last slot of 284 bytes); RECORD REDO writes it again.
void TestUndo::importIsOneStep()
{
    const QByteArray before = startFile.left(3 * slot::Size - 100);
    Work work(before);
    QVERIFY(work.write(1, liveC)); // a write before the import, to undo after it
    const QByteArray written = withSlot(before, 1, liveC);
    const QByteArray batch = importBatch();
    SlotBatch placed;
    QString message;
    QVERIFY2(reported::done(writeSlots(work.run, batch, &placed), &message), qPrintable(message));
    QCOMPARE(placed.reused, QList<int>{2});
    // By hand: slot 2 takes the first entry, the short slot 3 is filled up with spaces, and the
    // other 1,203 follow it.
    const QByteArray imported =
        withSlot(written, 2, batch.left(slot::Size)) + QByteArray(100, ' ') + batch.mid(slot::Size);
    QCOMPARE(work.data(), imported);

    RecordOutcome outcome = commands::record_undo(work.run);
    QVERIFY(!outcome.error && !outcome.beep);
    QVERIFY(outcome.clearEntry && outcome.refreshCaption);
    QCOMPARE(work.data(), written);
    QCOMPARE(work.run.rec_count, 3);
    outcome = commands::record_redo(work.run);
    QVERIFY(!outcome.error && !outcome.beep);
    QCOMPARE(work.data(), imported);
    QCOMPARE(work.run.rec_count, 1206);
    // Undone again after a new start, and then the write before it.
    QVERIFY(!commands::record_undo(work.run).error);
    work.reopen();
    QCOMPARE(work.data(), written);
    QVERIFY(!commands::record_redo(work.run).error);
    QCOMPARE(work.data(), imported);
    QVERIFY(!commands::record_undo(work.run).error);
    QVERIFY(!commands::record_undo(work.run).error);
    QCOMPARE(work.data(), before);
    // Nothing is left beside the journal once nothing can be redone.
    QVERIFY(work.write(1, liveA));
    work.reopen();
    QCOMPARE(QDir::current().entryList({QStringLiteral("*.redo-*")}, QDir::Files).size(), 0);
}

// An import stopped before its end was journaled: the next start puts the file back as it was
// and says so, with the count as the messages write numbers.
void TestUndo::interruptedImportTakenBackAtTheStart()
{
    const QByteArray batch = importBatch();
    Work work;
    long calls = 0;
    // How many counted calls a whole import makes, then the same import stopped in the write of
    // its end record.
    QCOMPARE(inChild([&] {
                 posix_io::calls().made = 0;
                 QString message;
                 if (!reported::done(writeSlots(work.run, batch, nullptr), &message))
                     return false;
                 calls = posix_io::calls().made;
                 // The unit, its room and their flush; the reused slot, the block of new ones and
                 // their flush; the end record and its flush.
                 return calls == 8;
             }),
             0);
    putFile(work.dataPath(), startFile);
    QFile::remove(work.journalPath());
    work.reopen();
    QCOMPARE(inChild([&] {
                 posix_io::calls().made = 0;
                 posix_io::calls().stopAt = 7;
                 QString message;
                 reported::done(writeSlots(work.run, batch, nullptr), &message);
                 return false;
             }),
             posix_io::StoppedExitCode);
    QCOMPARE(work.data().size(), startFile.size() + 1203 * slot::Size);

    work.run.safety.close();
    work.run.data_handle.close();
    QString message;
    work.run.data_handle.open(work.dataPath(), reported::into(&message));
    QStringList warnings;
    openSafetyNet(work.run, &warnings);
    QCOMPARE(warnings,
             QStringList{QStringLiteral(
                 "The import of 1,204 entries was interrupted and has been taken back.")});
    QCOMPARE(work.data(), startFile);
    QCOMPARE(work.run.rec_count, 3);
    // The write before it is what RECORD UNDO takes back now: there is none.
    QVERIFY(commands::record_undo(work.run).beep);
}

// A journal of four records: the import's unit is cut away once it has been undone, and its redo
// still writes it again (the undo's unit holds what it needs), also after a new start.
void TestUndo::redoOfAnImportOutlivesTheCutBack()
{
    const QByteArray before = deletedB + deletedB + deletedB + liveC;
    Work work(before);
    putFile(QStringLiteral("zorval.ini"), "[journal]\nrecords=4\n");
    work.reopen();
    const QByteArray batch = importBatch().left(5 * slot::Size);
    QString message;
    QVERIFY2(reported::done(writeSlots(work.run, batch, nullptr), &message), qPrintable(message));
    const QByteArray imported = work.data();
    QCOMPARE(imported, batch.left(3 * slot::Size) + liveC + batch.mid(3 * slot::Size));
    QVERIFY(!commands::record_undo(work.run).error);
    QCOMPARE(work.data(), before);
    work.reopen();
    QVERIFY(!commands::record_redo(work.run).error);
    QCOMPARE(work.data(), imported);
    QVERIFY(!commands::record_undo(work.run).error);
    QCOMPARE(work.data(), before);
}

// A slot found holding neither the bytes before nor after the journal's newest write: they are
// put back, and the user is told once which slot and what it holds.
void TestUndo::tornSlotPutBackAtTheStart()
{
    Work work;
    QVERIFY(work.write(1, liveC));
    work.run.safety.close();
    work.run.data_handle.close();
    work.writeBehindTheBack(1, liveC.left(30) + liveA.mid(30));
    QString message;
    work.run.data_handle.open(work.dataPath(), reported::into(&message));
    QStringList warnings;
    openSafetyNet(work.run, &warnings);
    QCOMPARE(warnings,
             QStringList{QStringLiteral("Slot 1 was half written when FELDO ZORVAL stopped; it was "
                                        "put back as it was before that write and holds the "
                                        "entry \"http://a.example/\" (name).")});
    QCOMPARE(work.data(), startFile);
    QVERIFY(commands::record_undo(work.run).beep);
    work.reopen(); // told once: nothing more to tell
}

void TestUndo::damagedRecordToldAndSkipped()
{
    // 271 writes of slot 1, the 21st damaged on the disk.
    const auto version = [](int i) {
        return slotBytes("@.......................", "http://v" + QByteArray::number(i) + "/");
    };
    QByteArray bytes;
    for (int i = 1; i <= 271; ++i) {
        journal::Record record;
        record.slot = 1;
        record.lengthBefore = startFile.size();
        record.before = version(i - 1);
        record.after = version(i);
        bytes += journal::encode(record);
    }
    bytes[20 * journal::RecordSize + 300] = char(bytes[20 * journal::RecordSize + 300] ^ 1);
    Work work;
    work.run.safety.close();
    work.run.data_handle.close();
    putFile(work.dataPath(), withSlot(startFile, 1, version(271)));
    putFile(work.journalPath(), bytes);
    QString message;
    work.run.data_handle.open(work.dataPath(), reported::into(&message));
    QStringList warnings;
    openSafetyNet(work.run, &warnings);
    QCOMPARE(warnings, QStringList{QStringLiteral("The journal \"%1\": record 21 of 271 is damaged "
                                                  "and was skipped; 250 later records kept.")
                                       .arg(work.journalPath())});
    QVERIFY(!commands::record_undo(work.run).error);
    QCOMPARE(work.data(), withSlot(startFile, 1, version(270)));
}

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
