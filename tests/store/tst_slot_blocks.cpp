// The block walk of the whole-list commands: it reads a mapping of the data file, the last block
// copied out (with spaces after a short last slot). Either way every slot reaches the work exactly
// as the file holds it; a file another program cuts shorter while a block of it is read fails the
// walk with a sentence instead of ending the program, and a file cut before a block is taken reads
// as shorter.

#include "commands/command_error.h"
#include "commands/messages.h"
#include "store/cut_guard.h"
#include "store/slot_blocks.h"
#include "store/store_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int Block = SlotBlocks::BlockSlots;

// Slot n's bytes: its number and a pattern that differs from slot to slot and byte to byte.
QByteArray slotContent(int n)
{
    QByteArray bytes(384, '\0');
    for (int i = 0; i < 384; ++i)
        bytes[i] = char(0x21 + (n * 7 + i) % 90);
    const QByteArray number = QByteArray::number(n);
    bytes.replace(0, int(number.size()), number);
    return bytes;
}

QByteArray fileOf(int slotTotal, int shortTail)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(slotTotal) * 384 + shortTail);
    for (int n = 1; n <= slotTotal; ++n)
        bytes += slotContent(n);
    if (shortTail > 0)
        bytes += slotContent(slotTotal + 1).left(shortTail);
    return bytes;
}

bool cutTo(const QString& path, off_t length)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::ftruncate(fd, length) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// A data file of four whole blocks in a folder of its own.
struct FourBlocks {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("sites.dat"));
    QByteArray bytes = fileOf(4 * Block, 0);
    FourBlocks() { putFile(path, bytes); }
};

} // namespace

class TestSlotBlocks : public QObject {
    Q_OBJECT

private slots:
    void everySlotAsTheFileHoldsIt_data();
    void everySlotAsTheFileHoldsIt();
    void cutWhileABlockIsRead_data();
    void cutWhileABlockIsRead();
    void cutBeforeABlockIsTaken();
    void otherBusErrorsAreLeftAlone();
};

void TestSlotBlocks::everySlotAsTheFileHoldsIt_data()
{
    QTest::addColumn<int>("lanes");
    QTest::addColumn<bool>("half");
    QTest::newRow("one lane") << 1 << false;
    QTest::newRow("four lanes") << 4 << false;
    QTest::newRow("eight lanes of half blocks") << 8 << true;
}

void TestSlotBlocks::everySlotAsTheFileHoldsIt()
{
    QFETCH(int, lanes);
    QFETCH(bool, half);
    // Five and a half blocks and a short last slot of 300 bytes (counted, and filled up with
    // spaces): the last block is read as it always was, the others where they lie.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    const int slotTotal = 5 * Block + Block / 2;
    QByteArray expected = fileOf(slotTotal, 300);
    putFile(path, expected);
    expected += QByteArray(84, ' ');

    SlotBlocks blocks;
    StoreError error;
    QVERIFY(blocks.open(path, 0, 0, &error));
    QVERIFY(!half || blocks.setBlockSlots(SlotBlocks::HalfBlockSlots, &error));
    QCOMPARE(blocks.slotCount(), slotTotal + 1);
    QByteArray seen(expected.size(), '\0');
    std::mutex lock;
    QList<int> firsts;
    const SlotBlocks::Walk walk = blocks.forEachBlockInLanes(
        lanes,
        [&](int, const char* data, int first, int count) {
            std::memcpy(seen.data() + qsizetype(first - 1) * 384, data, std::size_t(count) * 384);
            // The padding past a block is readable: spaces (always after the last slot), or
            // the next slot's bytes where the block lies in a mapping.
            const QByteArray padding(data + qsizetype(count) * 384, SlotBlocks::Padding);
            const QByteArray spaces(SlotBlocks::Padding, ' ');
            const qsizetype after = qsizetype(first - 1 + count) * 384;
            const std::lock_guard<std::mutex> hold(lock);
            firsts.push_back(first);
            return padding == spaces ||
                   (after < expected.size() && padding == expected.mid(after, SlotBlocks::Padding));
        },
        nullptr, &error);
    QCOMPARE(walk, SlotBlocks::Walk::Done);
    QVERIFY(seen == expected);
    std::sort(firsts.begin(), firsts.end());
    const int step = blocks.blockSlots();
    QCOMPARE(firsts.size(), (slotTotal + 1 + step - 1) / step);
    for (int i = 0; i < firsts.size(); ++i)
        QCOMPARE(firsts[i], 1 + i * step);
}

void TestSlotBlocks::cutWhileABlockIsRead_data()
{
    QTest::addColumn<int>("lanes");
    QTest::newRow("one lane") << 1;
    QTest::newRow("four lanes") << 4;
}

void TestSlotBlocks::cutWhileABlockIsRead()
{
    QFETCH(int, lanes);
    // Another program cuts the file to 1,000 bytes while the first block is being read: the rest
    // of that block reads as zero bytes, and the walk fails with a sentence; the program goes on.
    const FourBlocks file;
    const QString& path = file.path;
    const QByteArray& bytes = file.bytes;
    SlotBlocks blocks;
    StoreError error;
    QVERIFY(blocks.open(path, 0, 0, &error));
    bool zerosAfterCut = false;
    bool frontKept = false;
    const SlotBlocks::Walk walk = blocks.forEachBlockInLanes(
        lanes,
        [&](int, const char* data, int first, int count) {
            if (first != 1)
                return true;
            if (!cutTo(path, 1000))
                return false;
            // Every byte read, past the cut too.
            QByteArray copy(data, qsizetype(count) * 384);
            frontKept = copy.left(1000) == bytes.left(1000);
            zerosAfterCut = copy.mid(4096).count('\0') == copy.size() - 4096;
            return true;
        },
        nullptr, &error);
    QCOMPARE(walk, SlotBlocks::Walk::Failed);
    QVERIFY(frontKept);
    QVERIFY(zerosAfterCut);
    QCOMPARE(error.kind, StoreError::Kind::ShorterWhileRead);
    QCOMPARE(messages::text(CommandError::of(error)),
             QStringLiteral("Cannot read data file \"%1\": it became shorter while it was read")
                 .arg(path));
    QCOMPARE(fileBytes(path), bytes.left(1000));
}

void TestSlotBlocks::cutBeforeABlockIsTaken()
{
    // Cut to a block and a half while the first block is read, beyond it: the first block is
    // whole, the second reads as the half that is left, the others as none, as a copy reads.
    const FourBlocks file;
    const QString& path = file.path;
    const QByteArray& bytes = file.bytes;
    SlotBlocks blocks;
    StoreError error;
    QVERIFY(blocks.open(path, 0, 0, &error));
    QByteArray seen;
    const SlotBlocks::Walk walk = blocks.forEachBlockInLanes(
        1,
        [&](int, const char* data, int first, int count) {
            if (first == 1 && !cutTo(path, off_t(Block + Block / 2) * 384))
                return false;
            seen += QByteArray(data, qsizetype(count) * 384);
            return true;
        },
        nullptr, &error);
    QCOMPARE(walk, SlotBlocks::Walk::Done);
    QVERIFY(seen == bytes.left(qsizetype(Block + Block / 2) * 384));
}

namespace {

// In a process of its own (the test program started again), so that nothing has handled SIGBUS
// yet: `earlier` installs a handler of its own first. Then a read past the end of a mapped file
// that was cut, outside the guarded range. Returns the exit status it means to end with.
int busChild(const QString& path, bool earlier)
{
    if (earlier) {
        struct sigaction action {};
        action.sa_handler = [](int) { ::_exit(42); };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, nullptr);
    }
    if (!CutGuard::install())
        return 3;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    void* map = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED || ::ftruncate(fd, 4096) != 0)
        return 4;
    const char other[64] = {};
    const CutGuard guard(other, sizeof other);
    const volatile char* past = static_cast<const volatile char*>(map) + 2 * 4096;
    return *past == 'x' ? 0 : 5; // never reached
}

} // namespace

void TestSlotBlocks::otherBusErrorsAreLeftAlone()
{
    // A SIGBUS the walk did not cause (a read past the end of another mapped file, outside the
    // guarded range) still reaches the handler that was there before, and without one it ends the
    // program as it would have.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.dat"));
    for (const bool earlier : {true, false}) {
        putFile(path, QByteArray(3 * 4096, 'x'));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--bus-child"), path,
                     earlier ? QStringLiteral("earlier") : QStringLiteral("none")});
        QVERIFY(child.waitForFinished(60'000));
        if (earlier) {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 42);
        } else {
#if defined(__SANITIZE_ADDRESS__)
            // Under the address checker its own handler was the earlier one: it reports the
            // fault and ends the process, by an abort or an exit of its own (not one of ours).
            QVERIFY(child.exitStatus() == QProcess::CrashExit ||
                    (child.exitCode() != 0 && child.exitCode() != 42 && child.exitCode() < 3) ||
                    child.exitCode() > 5);
#else
            // Ended by the fault itself.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
#endif
        }
    }
}

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--bus-child")
        return busChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "earlier");
    QCoreApplication app(argc, argv);
    TestSlotBlocks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slot_blocks.moc"
