#include "commands/merge.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "commands/undo.h"
#include "store/backup.h"
#include "store/journal.h"
#include "store/store_fixture.h"
#include "store_reports.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using merge::Choice;

namespace {

QByteArray padded(const QByteArray& text, int width)
{
    return text.left(width) + QByteArray(qMax(0, width - int(text.size())), ' ');
}

// One stored slot from the layout: 24 flag bytes, then three fields of 120 bytes.
QByteArray slotBytes(const QByteArray& flags, const QByteArray& address,
                     const QByteArray& name = "name")
{
    return padded(flags, 24) + padded(address, 120) + padded(name, 120) + padded("c", 120);
}

const QByteArray live(24, '.');
const QByteArray gone(24, '?');

QByteArray site(const QByteArray& tag)
{
    return slotBytes(live, "http://" + tag + ".example/", tag);
}
QByteArray deleted(const QByteArray& tag)
{
    return slotBytes(gone, "http://" + tag + ".example/", tag);
}

QByteArray slotAt(const QByteArray& file, int n)
{
    return file.mid(qsizetype(n - 1) * 384, 384);
}

merge::Copy copyOf(const QByteArray* bytes, std::vector<journal::Record> records = {})
{
    merge::Copy copy;
    copy.count = int(bytes->size() / 384);
    copy.read = [bytes](int first, int count, char* out) -> qint64 {
        const QByteArray part = bytes->mid(qsizetype(first - 1) * 384, qsizetype(count) * 384);
        std::memcpy(out, part.constData(), size_t(part.size()));
        return part.size();
    };
    copy.journal = std::move(records);
    return copy;
}

// A journal record of one slot write, as the program writes them.
journal::Record write(int n, const QByteArray& before, const QByteArray& after, qint64 length,
                      qint64 time = 1'766'000'000'000)
{
    journal::Record r;
    r.kind = journal::Kind::Write;
    r.slot = n;
    r.extended = qint64(n - 1) * 384 == length;
    r.before = r.extended ? QByteArray(384, ' ') : before;
    r.after = after;
    r.lengthBefore = length;
    r.time = time + n;
    return r;
}

// A working folder with sites.dat open as the program opens it.
class Work {
public:
    explicit Work(const QByteArray& data)
    {
        putFile(dataPath(), data);
        open();
    }
    ~Work() { close(); }
    void open()
    {
        QString message;
        run.data_file = dataPath();
        QVERIFY(run.data_handle.open(run.data_file, reported::into(&message)) ==
                DataFile::OpenResult::Opened);
        run.rec_count = run.data_handle.slotCount();
        run.item_file = m_dir.filePath(QStringLiteral("env001.zvl"));
        QStringList warnings;
        openSafetyNet(run, &warnings);
    }
    void close()
    {
        run.safety.close();
        run.data_handle.close();
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString dataPath() const { return path("sites.dat"); }
    QByteArray data() const { return fileBytes(dataPath()); }
    void put(int n, const QByteArray& bytes)
    {
        QString message;
        QVERIFY2(reported::done(writeSlotBytes(run, n, bytes, journal::Kind::Write), &message),
                 qPrintable(message));
    }
    RunState run;

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestMerge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        backup::setToday([] { return QDate(2026, 12, 20); });
    }
    void cleanupTestCase() { backup::setToday({}); }

    void conflictCopyNames_data();
    void conflictCopyNames();
    void threeWayRule_data();
    void threeWayRule();
    void keepBothAppendsTheOtherEntry();
    void generatedCaseEnterKeepsEverythingAndUndoGivesItBack();
    void changedListRefusesThePlan();
    void foreignJournalSetAsideNotApplied();
};

void TestMerge::conflictCopyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("original");
    QTest::addColumn<bool>("copy");
    const auto row = [](const char* tag, const char* name, const char* original, bool copy) {
        QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromLatin1(original) << copy;
    };
    row("data file", "sites.sync-conflict-20261220-203000-ABCDEF7.dat", "sites.dat", true);
    row("journal", "sites.dat.sync-conflict-20261220-203001-ABCDEF7.journal", "sites.dat.journal",
        true);
    row("no extension", "list.sync-conflict-20261220-203000-ZZ22334", "list", true);
    row("other file", "other.sync-conflict-20261220-203000-ABCDEF7.dat", "sites.dat", false);
    row("other extension", "sites.sync-conflict-20261220-203000-ABCDEF7.txt", "sites.dat", false);
    row("no such day", "sites.sync-conflict-20261332-203000-ABCDEF7.dat", "sites.dat", false);
    row("no such time", "sites.sync-conflict-20261220-256000-ABCDEF7.dat", "sites.dat", false);
    row("short device", "sites.sync-conflict-20261220-203000-ABCDEF.dat", "sites.dat", false);
    row("lower case device", "sites.sync-conflict-20261220-203000-abcdef7.dat", "sites.dat", false);
    row("not base32", "sites.sync-conflict-20261220-203000-ABCDEF1.dat", "sites.dat", false);
    row("tag after extension", "sites.dat.sync-conflict-20261220-203000-ABCDEF7", "sites.dat",
        false);
    row("the file itself", "sites.dat", "sites.dat", false);
}

void TestMerge::conflictCopyNames()
{
    QFETCH(QString, name);
    QFETCH(QString, original);
    QFETCH(bool, copy);
    QCOMPARE(merge::isConflictCopyName(name, original), copy);
}

// Slot by slot: base, ours, theirs (each with the journal the program would have written), and
// the file the merge makes when every conflict keeps both.
void TestMerge::threeWayRule_data()
{
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QList<int>>("ourWrites");   // slots each side wrote (journaled)
    QTest::addColumn<QList<int>>("theirWrites"); // (base is slot k of `base`)
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<int>("conflicts");
    QTest::addColumn<QByteArray>("merged");

    const QByteArray a = site("a"), b = site("b"), c = site("c");
    const QByteArray base = a + b + c;
    QTest::newRow("changed on one side only")
        << (site("a1") + b + c) << (a + b + site("c2")) << QList<int>{1} << QList<int>{3} << base
        << 0 << (site("a1") + b + site("c2"));
    QTest::newRow("changed on both to the same bytes")
        << (a + site("x") + c) << (a + site("x") + c) << QList<int>{2} << QList<int>{2} << base << 0
        << (a + site("x") + c);
    QTest::newRow("changed on both differently")
        << (a + site("b1") + c) << (a + site("b2") + c) << QList<int>{2} << QList<int>{2} << base
        << 1 << (a + site("b1") + c + site("b2"));
    QTest::newRow("deleted here, changed there")
        << (a + deleted("b") + c) << (a + site("b2") + c) << QList<int>{2} << QList<int>{2} << base
        << 1 << (a + deleted("b") + c + site("b2"));
    QTest::newRow("changed here, deleted there")
        << (a + site("b1") + c) << (a + deleted("b") + c) << QList<int>{2} << QList<int>{2} << base
        << 1 << (a + site("b1") + c);
    QTest::newRow("deleted there only") << base << (a + deleted("b") + c) << QList<int>{}
                                        << QList<int>{2} << base << 0 << (a + deleted("b") + c);
    QTest::newRow("added at the end on both sides")
        << (base + site("o1") + site("o2")) << (base + site("t1")) << QList<int>{4, 5}
        << QList<int>{4} << base << 0 << (base + site("o1") + site("o2") + site("t1"));
    QTest::newRow("added there only, longer than here")
        << base << (base + site("t1") + site("t2")) << QList<int>{} << QList<int>{4, 5} << base << 0
        << (base + site("t1") + site("t2"));
    // No journal on either side: every difference is a conflict, nothing is taken over.
    QTest::newRow("no journal: two-way")
        << (site("a1") + b + c) << (a + b + site("c2")) << QList<int>{} << QList<int>{} << base << 2
        << (site("a1") + b + c + a + site("c2"));
}

void TestMerge::threeWayRule()
{
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QList<int>, ourWrites);
    QFETCH(QList<int>, theirWrites);
    QFETCH(QByteArray, base);
    QFETCH(int, conflicts);
    QFETCH(QByteArray, merged);

    // A shared write before the copies went apart, in both journals: never a change of either.
    const journal::Record shared = write(1, site("older"), slotAt(base, 1), base.size(), 1000);
    const auto journalOf = [&](const QByteArray& file, const QList<int>& written) {
        std::vector<journal::Record> records{shared};
        for (int n : written)
            records.push_back(write(n, slotAt(base, n), slotAt(file, n),
                                    qMax<qint64>(base.size(), qint64(n - 1) * 384)));
        return records;
    };
    const merge::Plan plan = merge::plan(copyOf(&ours, journalOf(ours, ourWrites)),
                                         copyOf(&theirs, journalOf(theirs, theirWrites)));
    QVERIFY(!plan.error);
    QCOMPARE(int(plan.conflicts.size()), conflicts);
    const merge::Writes writes = merge::resolve(plan, {});
    QByteArray result = ours;
    for (const auto& [n, bytes] : writes.overwrites)
        result.replace(qsizetype(n - 1) * 384, 384, bytes);
    result += writes.appended;
    QCOMPARE(result, merged);
}

void TestMerge::keepBothAppendsTheOtherEntry()
{
    // The three choices on one conflict, and a journal that does not match its copy set aside:
    // a slot it claims to have written, but which holds other bytes, is a conflict.
    const QByteArray base = site("a") + site("b");
    const QByteArray ours = site("a1") + site("b");
    const QByteArray theirs = site("a2") + site("b2");
    std::vector<journal::Record> mine{write(1, site("a"), site("a1"), 768)};
    std::vector<journal::Record> other{write(1, site("a"), site("a2"), 768),
                                       write(2, site("b"), site("b-not-this"), 768)};
    const merge::Plan plan = merge::plan(copyOf(&ours, mine), copyOf(&theirs, other));
    QCOMPARE(plan.setAside, 1);
    QCOMPARE(int(plan.conflicts.size()), 2);
    QCOMPARE(plan.base, merge::BaseSource::None);

    const auto apply = [&](std::vector<Choice> choices) {
        const merge::Writes writes = merge::resolve(plan, choices);
        QByteArray result = ours;
        for (const auto& [n, bytes] : writes.overwrites)
            result.replace(qsizetype(n - 1) * 384, 384, bytes);
        return result + writes.appended;
    };
    QCOMPARE(apply({Choice::Ours, Choice::Ours}), ours);
    QCOMPARE(apply({Choice::Theirs, Choice::Theirs}), theirs);
    QCOMPARE(apply({Choice::Both, Choice::Theirs}), site("a1") + site("b2") + site("a2"));

    // A backup older than the first write stands for the base where the journals do not reach:
    // slot 2 is then a change of the other copy alone.
    merge::Backup older;
    older.read = copyOf(&base).read;
    older.count = 2;
    older.day = QDate(2025, 12, 1);
    const merge::Plan withBackup =
        merge::plan(copyOf(&ours, mine), copyOf(&theirs, other), {older});
    QCOMPARE(int(withBackup.conflicts.size()), 1);
    QCOMPARE(withBackup.base, merge::BaseSource::Backups);
    QCOMPARE(int(withBackup.theirs.size()), 1);
    QCOMPARE(withBackup.theirs[0].slot, 2);
    // A backup of the day of the first write may already hold it: not a base.
    older.day = QDateTime::fromMSecsSinceEpoch(1'766'000'000'001).date();
    QCOMPARE(
        int(merge::plan(copyOf(&ours, mine), copyOf(&theirs, other), {older}).conflicts.size()), 2);
}

// Two copies of a 10,000-slot list edited apart through the program's own writes (1,000 on
// each side: updates, deletes, appends, 50 slots both changed differently), merged with every
// conflict kept both, then taken back with one RECORD UNDO.
void TestMerge::generatedCaseEnterKeepsEverythingAndUndoGivesItBack()
{
    QByteArray base;
    for (int k = 1; k <= 10'000; ++k)
        base += site("s" + QByteArray::number(k));
    Work here(base);
    Work there(base);
    // Ours: 450 updates, 200 deletes, 300 appends, 50 shared slots (the last 10 deleted).
    for (int n = 1; n <= 450; ++n)
        here.put(n, site("ours" + QByteArray::number(n)));
    for (int n = 451; n <= 650; ++n)
        here.put(n, deleted("s" + QByteArray::number(n)));
    for (int k = 1; k <= 300; ++k)
        here.put(10'000 + k, site("ours-new" + QByteArray::number(k)));
    for (int n = 5001; n <= 5050; ++n)
        here.put(n, n > 5040 ? deleted("s" + QByteArray::number(n))
                             : site("ours-both" + QByteArray::number(n)));
    // Theirs: 450 updates, 200 deletes, 300 appends, the same 50 slots changed otherwise.
    for (int n = 2001; n <= 2450; ++n)
        there.put(n, site("theirs" + QByteArray::number(n)));
    for (int n = 2451; n <= 2650; ++n)
        there.put(n, deleted("s" + QByteArray::number(n)));
    for (int k = 1; k <= 300; ++k)
        there.put(10'000 + k, site("theirs-new" + QByteArray::number(k)));
    for (int n = 5001; n <= 5050; ++n)
        there.put(n, site("theirs-both" + QByteArray::number(n)));
    there.close();

    // The sync tool's conflict copies of the other machine's data file and journal.
    const QString copy = here.path("sites.sync-conflict-20261220-203000-ABCDEF7.dat");
    const QString journalCopy =
        here.path("sites.dat.sync-conflict-20261220-203002-ABCDEF7.journal");
    QVERIFY(QFile::copy(there.dataPath(), copy));
    QVERIFY(QFile::copy(Journal::pathFor(there.dataPath()), journalCopy));
    QCOMPARE(merge::conflictCopiesOf(here.dataPath()), QStringList{copy});

    const QByteArray ours = here.data();
    const QByteArray theirs = fileBytes(copy);
    const merge::Plan plan = merge::planFor(here.run, copy);
    QVERIFY(!plan.error);
    QCOMPARE(plan.otherJournal, journalCopy);
    QCOMPARE(plan.base, merge::BaseSource::Journals);
    QCOMPARE(int(plan.conflicts.size()), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(plan.conflicts[size_t(i)].slot, 5001 + i);

    const merge::Outcome outcome = merge::apply(here.run, plan, {}, copy);
    QVERIFY(outcome.written);
    QCOMPARE(merge::summary(outcome), QStringLiteral("950 from this list, 950 from the other "
                                                     "copy, 50 conflicts kept both"));
    // One conflict is counted in the singular, whether kept both or not.
    merge::Outcome one;
    one.fromOurs = 1'000;
    one.conflicts = 1;
    one.keptBoth = 1;
    QCOMPARE(merge::summary(one), QStringLiteral("1,000 from this list, 0 from the other copy, "
                                                 "1 conflict kept both"));
    one.keptBoth = 0;
    QCOMPARE(merge::summary(one), QStringLiteral("1,000 from this list, 0 from the other copy, "
                                                 "1 conflict (0 kept both)"));
    const QByteArray merged = here.data();
    QCOMPARE(merged.size(), qsizetype(10'000 + 300 + 300 + 50) * 384);
    // Every live entry either side made, and every entry neither changed, is in the list; every
    // deletion of one side alone holds.
    QSet<QByteArray> present;
    for (qsizetype at = 0; at < merged.size(); at += 384)
        present.insert(merged.mid(at, 384));
    for (const QByteArray* side : {&ours, &theirs})
        for (qsizetype at = 0; at < side->size(); at += 384) {
            const QByteArray s = side->mid(at, 384);
            const QByteArray was = base.mid(at, 384);
            const bool changedByOther =
                s == was && (side == &ours ? theirs : ours).mid(at, 384) != was;
            if (!s.startsWith(gone) && !changedByOther)
                QVERIFY2(present.contains(s), qPrintable(QString::number(at / 384 + 1)));
        }
    QVERIFY(slotAt(merged, 2500).startsWith(gone));
    QVERIFY(slotAt(merged, 500).startsWith(gone));
    QCOMPARE(slotAt(merged, 5045), slotAt(ours, 5045));
    // The other copy went to the backup folder with its journal, not deleted.
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(fileBytes(outcome.movedTo), theirs);
    QCOMPARE(QFileInfo(outcome.movedTo).dir().dirName(), QStringLiteral("backup"));
    QVERIFY(!QFileInfo::exists(journalCopy));

    // One RECORD UNDO gives back the list as it was, byte for byte.
    const SlotOutcome undone = undoWrite(here.run);
    QCOMPARE(undone.result, SlotOutcome::Result::Written);
    QCOMPARE(here.data(), ours);
}

void TestMerge::changedListRefusesThePlan()
{
    const QByteArray base = site("a") + site("b");
    Work here(base);
    const QString copy = here.path("other.dat");
    putFile(copy, site("a") + site("b2"));
    const merge::Plan plan = merge::planFor(here.run, copy);
    QVERIFY(!plan.error);
    QCOMPARE(int(plan.conflicts.size()), 1); // no journal for the other copy: two-way
    here.put(2, site("b3"));
    const QByteArray before = here.data();
    const merge::Outcome outcome = merge::apply(here.run, plan, {}, copy);
    QVERIFY(!outcome.written);
    QVERIFY(outcome.error);
    QCOMPARE(messages::text(*outcome.error),
             QStringLiteral("The list has changed since the merge was shown; nothing was written. "
                            "Open MERGE again."));
    QCOMPARE(here.data(), before);
    // A file that is not a conflict copy stays where it is.
    QVERIFY(QFileInfo::exists(copy));
    // The open list itself is refused, and a copy that cannot be read.
    const merge::Plan itself = merge::planFor(here.run, here.dataPath());
    QVERIFY(itself.error);
    QCOMPARE(messages::text(*itself.error),
             QLatin1Char('"') + here.dataPath() + QStringLiteral("\" is the open list itself"));
    const merge::Plan missing = merge::planFor(here.run, here.path("missing.dat"));
    QVERIFY(missing.error);
    QCOMPARE(messages::text(*missing.error), QStringLiteral("Cannot read the other copy \"") +
                                                 here.path("missing.dat") +
                                                 QStringLiteral("\": No such file or directory"));
    QVERIFY(QDir().mkdir(here.path("folder.dat")));
    const merge::Plan folder = merge::planFor(here.run, here.path("folder.dat"));
    QVERIFY(folder.error);
    QCOMPARE(messages::text(*folder.error), QStringLiteral("Cannot read the other copy \"") +
                                                here.path("folder.dat") +
                                                QStringLiteral("\": not a regular file"));
}

// A journal that came with the other machine's changes: its newest write names a slot that holds
// neither its bytes before nor after (nor a mix of them, as a write stopped half way leaves).
void TestMerge::foreignJournalSetAsideNotApplied()
{
    const QByteArray base = site("a") + site("b");
    Work here(base);
    here.put(2, site("b2"));
    here.close();
    const QByteArray other = site("a") + site("b-from-elsewhere");
    putFile(here.dataPath(), other);
    QString message;
    QVERIFY(here.run.data_handle.open(here.dataPath(), reported::into(&message)) ==
            DataFile::OpenResult::Opened);
    QStringList warnings;
    openSafetyNet(here.run, &warnings);
    QCOMPARE(here.data(), other);
    const QString movedTo = here.run.safety.opening().setAsideTo;
    QVERIFY(movedTo.startsWith(Journal::pathFor(here.dataPath()) + QStringLiteral(".set-aside-")));
    QCOMPARE(int(journal::RecordSize),
             int(fileBytes(movedTo).size() >= journal::RecordSize ? journal::RecordSize : 0));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].contains(QStringLiteral("does not match the data file")));
    // The new journal starts empty: nothing to undo, and the next write is journaled.
    QCOMPARE(undoWrite(here.run).result, SlotOutcome::Result::Nothing);
    here.put(1, site("a3"));
    QCOMPARE(undoWrite(here.run).result, SlotOutcome::Result::Written);
    QCOMPARE(here.data(), other);

    // A write stopped part way (its first bytes new, the rest old) is still put back.
    here.put(2, site("b4"));
    here.close();
    QByteArray torn = other;
    torn.replace(384, 40, site("b4").left(40));
    putFile(here.dataPath(), torn);
    here.open();
    QVERIFY(here.run.safety.opening().setAsideTo.isEmpty());
    QCOMPARE(here.data(), other);
}

QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
