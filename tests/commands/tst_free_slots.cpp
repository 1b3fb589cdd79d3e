#include "commands/append_record.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "commands/undo.h"
#include "file_fixture.h"
#include "store/free_slot_hint.h"
#include "store/journal.h"
#include "store/store_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// APPEND puts an entry into the first deleted slot of the file, else at its end, however the file
// came to be as it is. It keeps where that search may start beside the journal
// ("sites.dat.journal.free") and trusts it only while nothing but its own journaled slot writes
// changed the file. Each case below changes the file in one way, then appends; the slot the entry
// went to must be the first deleted slot as read here from the file's bytes.

namespace {

const QByteArray deletedFlags(24, '?');

QByteArray live(const QByteArray& address)
{
    return fixture::slotBytes("@.......................", address, "name", "comment");
}
QByteArray gone(const QByteArray& address)
{
    return fixture::slotBytes(deletedFlags, address, "gone", "");
}

// Eight slots, 3 and 6 deleted.
QByteArray startFile()
{
    return live("http://1/") + live("http://2/") + gone("http://3/") + live("http://4/") +
           live("http://5/") + gone("http://6/") + live("http://7/") + live("http://8/");
}

// The first deleted slot of `data`, else the slot after its last, read here from the bytes.
int firstDeleted(const QByteArray& data)
{
    const int count = int(data.size() / slot::Size);
    for (int n = 1; n <= count; ++n) {
        if (data.mid(qsizetype(n - 1) * slot::Size, 24) == deletedFlags)
            return n;
    }
    return count + 1;
}

EntryFields entry(const QString& address)
{
    EntryFields fields;
    fields.address = address;
    fields.hp_name = QStringLiteral("new");
    return fields;
}

// Slot n of the file as another program would write it: in place, without the journal.
void writeInPlace(const QString& path, int n, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(n - 1) * slot::Size),
             ssize_t(bytes.size()));
    ::close(fd);
}

struct Times {
    timespec access, modified;
};
Times timesOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {st.st_atim, st.st_mtim};
}
void setTimes(const QString& path, const Times& times)
{
    const timespec both[2] = {times.access, times.modified};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), both, 0), 0);
}

class Work {
public:
    explicit Work(const QByteArray& data = startFile()) : m_old(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        QDir().mkpath(QStringLiteral("backup"));
        putFile(dataPath(), data);
        open();
    }
    ~Work()
    {
        close();
        QDir::setCurrent(m_old);
    }
    void open()
    {
        run.data_file = dataPath();
        QVERIFY(run.data_handle.open(run.data_file, nullptr) == DataFile::OpenResult::Opened);
        run.rec_count = run.data_handle.slotCount();
        QStringList warnings;
        openSafetyNet(run, &warnings);
    }
    void close()
    {
        run.safety.close();
        run.data_handle.close();
    }
    void reopen()
    {
        close();
        open();
    }
    QString dataPath() const { return m_dir.filePath(QStringLiteral("sites.dat")); }
    QString hintPath() const { return dataPath() + QStringLiteral(".journal.free"); }
    QByteArray data() const { return fileBytes(dataPath()); }
    // APPEND; the slot it wrote.
    int append(const QString& address)
    {
        const RecordOutcome outcome = commands::append(run, entry(address));
        if (outcome.error)
            qWarning("%s", qPrintable(messages::text(*outcome.error)));
        return outcome.error ? -1 : outcome.written;
    }
    bool write(int n, const QByteArray& bytes)
    {
        return !writeSlot(run, n, slot::decode(bytes.constData(), bytes.size()));
    }

    RunState run;

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// The side file's N, 0 when it holds none.
int hintedSlot(const QString& path)
{
    const QByteArray bytes = fileBytes(path);
    if (bytes.size() != FreeSlotHint::FileSize || !bytes.startsWith("ZFS1"))
        return 0;
    return int(qFromLittleEndian<quint32>(bytes.constData() + 4));
}

} // namespace

class TestFreeSlots : public QObject {
    Q_OBJECT
private slots:
    void appendTakesTheFirstDeletedSlotAfterEveryChange_data();
    void appendTakesTheFirstDeletedSlotAfterEveryChange();
    void theSideFileFollowsTheWrites();
    void aHintThatHoldsIsUsed();
    void neverWrittenThroughALink();
    void aLargeFileSearchedInLanes_data();
    void aLargeFileSearchedInLanes();
};

void TestFreeSlots::appendTakesTheFirstDeletedSlotAfterEveryChange_data()
{
    QTest::addColumn<std::function<void(Work&)>>("change");
    const auto add = [](const char* name, std::function<void(Work&)> change) {
        QTest::newRow(name) << change;
    };
    add("nothing", [](Work&) {});
    add("DELETE of a slot before the first deleted one",
        [](Work& w) { QVERIFY(w.write(1, gone("http://1/"))); });
    add("a deleted slot filled again", [](Work& w) { QVERIFY(w.write(6, live("http://6/"))); });
    add("a deleted slot written deleted at the end",
        [](Work& w) { QVERIFY(w.write(w.run.rec_count + 1, gone("http://end/"))); });
    add("RECORD UNDO of the append", [](Work& w) { QVERIFY(!commands::record_undo(w.run).error); });
    add("RECORD UNDO then REDO", [](Work& w) {
        QVERIFY(!commands::record_undo(w.run).error);
        QVERIFY(!commands::record_redo(w.run).error);
    });
    add("an import's batch", [](Work& w) {
        QVERIFY(!writeSlots(w.run, live("http://i1/") + live("http://i2/"), nullptr));
        w.run.rec_count = w.run.data_handle.slotCount();
    });
    add("an import taken back with RECORD UNDO", [](Work& w) {
        QVERIFY(!writeSlots(w.run, live("http://i1/") + live("http://i2/") + live("http://i3/"),
                            nullptr));
        w.run.rec_count = w.run.data_handle.slotCount();
        QVERIFY(!commands::record_undo(w.run).error);
        w.run.rec_count = w.run.data_handle.slotCount();
    });
    add("another program deletes a slot in place and sets the time back", [](Work& w) {
        const Times before = timesOf(w.dataPath());
        writeInPlace(w.dataPath(), 2, gone("http://2/"));
        setTimes(w.dataPath(), before);
    });
    add("the same while the program is closed", [](Work& w) {
        w.close();
        const Times before = timesOf(w.dataPath());
        writeInPlace(w.dataPath(), 1, gone("http://1/"));
        setTimes(w.dataPath(), before);
        w.open();
    });
    add("another program renames a new file over it", [](Work& w) {
        w.close();
        QByteArray data = w.data();
        data.replace(slot::Size, slot::Size, gone("http://2/"));
        putFile(w.dataPath() + QStringLiteral(".new"), data);
        QCOMPARE(::rename(QFile::encodeName(w.dataPath() + QStringLiteral(".new")).constData(),
                          QFile::encodeName(w.dataPath()).constData()),
                 0);
        w.open();
    });
    add("a backup copied back over it, the journal removed", [](Work& w) {
        w.close();
        const QByteArray older = startFile();
        putFile(w.dataPath(), older);
        QFile::remove(w.dataPath() + QStringLiteral(".journal"));
        w.open();
    });
    add("an earlier side file put back after a write", [](Work& w) {
        const QByteArray earlier = fileBytes(w.hintPath());
        QVERIFY(w.write(1, gone("http://1/")));
        w.close();
        putFile(w.hintPath(), earlier);
        w.open();
    });
    add("a damaged side file", [](Work& w) {
        w.close();
        QByteArray bytes = fileBytes(w.hintPath());
        bytes[4] = char(bytes[4] + 3);
        putFile(w.hintPath(), bytes);
        w.open();
    });
}

void TestFreeSlots::appendTakesTheFirstDeletedSlotAfterEveryChange()
{
    QFETCH(std::function<void(Work&)>, change);
    Work w;
    // One append first, so that where the search may start is known and kept.
    QCOMPARE(w.append(QStringLiteral("http://first/")), 3);
    QVERIFY(QFileInfo::exists(w.hintPath()));
    change(w);
    for (int round = 0; round < 3; ++round) {
        const int expected = firstDeleted(w.data());
        QCOMPARE(w.append(QStringLiteral("http://next/")), expected);
    }
    // And in the next run of the program.
    w.reopen();
    QCOMPARE(w.append(QStringLiteral("http://later/")), firstDeleted(w.data()));
}

void TestFreeSlots::theSideFileFollowsTheWrites()
{
    Work w;
    struct Step {
        std::function<void(Work&)> write;
        int hinted; // the side file's N after it
    };
    const std::vector<Step> steps{
        {[](Work& v) { QCOMPARE(v.append(QStringLiteral("http://a/")), 3); }, 4},
        {[](Work& v) { QVERIFY(v.write(1, live("http://one/"))); }, 4},
        {[](Work& v) { QVERIFY(v.write(2, gone("http://2/"))); }, 2},
        {[](Work& v) { QVERIFY(!commands::record_undo(v.run).error); }, 3},
        {[](Work& v) { QCOMPARE(v.append(QStringLiteral("http://b/")), 6); }, 7},
        {[](Work& v) { QCOMPARE(v.append(QStringLiteral("http://c/")), 9); }, 10},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].write(w);
        QVERIFY2(hintedSlot(w.hintPath()) == steps[i].hinted, qPrintable(QString::number(i)));
    }
    // The side file as written: mark, N, the data file's identity and length, a checksum.
    const QByteArray bytes = fileBytes(w.hintPath());
    QCOMPARE(bytes.size(), 64);
    QCOMPARE(bytes.left(4), QByteArray("ZFS1"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(w.dataPath()).constData(), &st), 0);
    QCOMPARE(qFromLittleEndian<quint64>(bytes.constData() + 8), quint64(st.st_dev));
    QCOMPARE(qFromLittleEndian<quint64>(bytes.constData() + 16), quint64(st.st_ino));
    QCOMPARE(qFromLittleEndian<qint64>(bytes.constData() + 24), qint64(9 * slot::Size));
    QCOMPARE(qFromLittleEndian<qint64>(bytes.constData() + 32), qint64(st.st_mtim.tv_sec));
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(st.st_mtim.tv_nsec));
    QCOMPARE(qFromLittleEndian<qint64>(bytes.constData() + 48), qint64(st.st_ctim.tv_sec));
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 44), quint32(st.st_ctim.tv_nsec));
    Journal journal;
    QVERIFY(journal.open(w.dataPath() + QStringLiteral(".journal"), 1000, nullptr, nullptr));
    QCOMPARE(bytes.mid(56, 4),
             journal::encode(journal.records().back()).mid(journal::ChecksumOffset, 4));
    journal.close();
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 60), journal::crc32(bytes, 60));
    // A batch leaves it behind: it no longer matches the file and is not written again until an
    // append has searched.
    QVERIFY(!writeSlots(w.run, live("http://i/"), nullptr));
    QVERIFY(w.write(1, live("http://uno/")));
    QCOMPARE(fileBytes(w.hintPath()), bytes);
}

void TestFreeSlots::aHintThatHoldsIsUsed()
{
    // A side file that matches the file and the journal is believed: one that claims slots 1 to 5
    // are not deleted sends the entry to slot 6, past the deleted slot 3. (This is why it is
    // trusted only when it matches.)
    Work w;
    QVERIFY(w.write(1, live("http://one/")));
    w.close();
    QByteArray bytes = fileBytes(w.hintPath());
    QCOMPARE(hintedSlot(w.hintPath()), 0); // nothing was known before the write
    Journal journal;
    QVERIFY(journal.open(w.dataPath() + QStringLiteral(".journal"), 1000, nullptr, nullptr));
    const QByteArray newest = journal::encode(journal.records().back());
    journal.close();
    struct statx st {};
    QCOMPARE(
        ::statx(AT_FDCWD, QFile::encodeName(w.dataPath()).constData(), 0, STATX_BASIC_STATS, &st),
        0);
    bytes = QByteArray(64, '\0');
    char* p = bytes.data();
    std::memcpy(p, "ZFS1", 4);
    qToLittleEndian<quint32>(6, p + 4);
    qToLittleEndian<quint64>(makedev(st.stx_dev_major, st.stx_dev_minor), p + 8);
    qToLittleEndian<quint64>(st.stx_ino, p + 16);
    qToLittleEndian<qint64>(qint64(st.stx_size), p + 24);
    qToLittleEndian<qint64>(st.stx_mtime.tv_sec, p + 32);
    qToLittleEndian<quint32>(st.stx_mtime.tv_nsec, p + 40);
    qToLittleEndian<quint32>(st.stx_ctime.tv_nsec, p + 44);
    qToLittleEndian<qint64>(st.stx_ctime.tv_sec, p + 48);
    std::memcpy(p + 56, newest.constData() + journal::ChecksumOffset, 4);
    qToLittleEndian<quint32>(journal::crc32(p, 60), p + 60);
    putFile(w.hintPath(), bytes);
    w.open();
    QCOMPARE(w.append(QStringLiteral("http://x/")), 6);
}

void TestFreeSlots::neverWrittenThroughALink()
{
    Work w;
    const QString target = w.dataPath() + QStringLiteral(".other");
    putFile(target, "not the program's");
    QVERIFY(QFile::link(target, w.hintPath()));
    QCOMPARE(w.append(QStringLiteral("http://a/")), 3);
    QCOMPARE(w.append(QStringLiteral("http://b/")), 6);
    QCOMPARE(fileBytes(target), QByteArray("not the program's"));
    QVERIFY(QFileInfo(w.hintPath()).isSymLink());
    // A second name of another file is left alone too.
    QFile::remove(w.hintPath());
    QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(w.hintPath())), 0);
    QCOMPARE(w.append(QStringLiteral("http://c/")), 9);
    QCOMPARE(fileBytes(target), QByteArray("not the program's"));
}

void TestFreeSlots::aLargeFileSearchedInLanes_data()
{
    // 50,000 slots: 17 blocks of 3,072, read on several threads when nothing is known yet.
    QTest::addColumn<QList<int>>("deleted");
    QTest::newRow("none") << QList<int>{};
    QTest::newRow("the first slot") << QList<int>{1};
    QTest::newRow("the last slot") << QList<int>{50000};
    QTest::newRow("the last slot of a block") << QList<int>{3 * 3072};
    QTest::newRow("the first slot of a block") << QList<int>{3 * 3072 + 1};
    QTest::newRow("an early block and later ones") << QList<int>{40000, 7000, 49000, 20000};
    QTest::newRow("two in one block") << QList<int>{33000, 32900};
}

void TestFreeSlots::aLargeFileSearchedInLanes()
{
    QFETCH(QList<int>, deleted);
    constexpr int Count = 50000;
    QByteArray data;
    data.reserve(qsizetype(Count) * slot::Size);
    const QByteArray one = live("http://live/");
    for (int n = 1; n <= Count; ++n)
        data += deleted.contains(n) ? gone("http://gone/") : one;
    Work w(data);
    const int expected = firstDeleted(data);
    QCOMPARE(w.append(QStringLiteral("http://new/")), expected);
    QCOMPARE(w.append(QStringLiteral("http://next/")), firstDeleted(w.data()));
}

QTEST_GUILESS_MAIN(TestFreeSlots)
#include "tst_free_slots.moc"
