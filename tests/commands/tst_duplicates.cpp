// DUPLICATES on a real data file: which live entries group as the same address, in which order.

#include "commands/address_key.h"
#include "commands/duplicates.h"
#include "commands/messages.h"
#include "file_fixture.h"
#include "store/data_file.h"
#include "store/site_record.h"
#include "store/slot_blocks.h"

#include <QTest>
#include <algorithm>
#include <map>
#include <random>

using namespace fixture;

namespace {

// http://例.jp/ニュース in code page 932.
const QByteArray japanese = "http://\x97\xe1.jp/\x83\x6a\x83\x85\x81\x5b\x83\x58";

QList<QByteArray> addresses()
{
    return {
        /* 1 */ "http://Example.com/a",
        /* 2 */ "HTTP://example.COM/a/",
        /* 3 */ "",                     // deleted below
        /* 4 */ "http://example.com/A", // the path's case counts
        /* 5 */ "http://other/",
        /* 6 */ "http://other",
        /* 7 */ "http://OTHER/",
        /* 8 */ "",
        /* 9 */ "",
        /* 10 */ "example.com/a", // no scheme: not the same text
        /* 11 */ "HTTP://EXAMPLE.COM/a",
        /* 12 */ "http://other//", // only one "/" is dropped
        /* 13 */ japanese,
        /* 14 */ japanese + "/",
        // ア (83 41) and ャ-like 83 61: the same bytes with one letter's case apart, yet the
        // second byte of a two-byte character is never lowered.
        /* 15 */ QByteArray("http://x.jp/\x83\x41"),
        /* 16 */ QByteArray("http://x.jp/\x83\x61"),
        /* 17 */ "http://other/", // deleted below
    };
}

QByteArray file()
{
    QByteArray out;
    const QList<QByteArray> all = addresses();
    for (int n = 1; n <= all.size(); ++n) {
        const bool gone = n == 3 || n == 17;
        out += slotBytes(gone ? deletedFlags : liveFlags(),
                         n == 3 ? "http://example.com/a" : all[n - 1],
                         "name " + QByteArray::number(n));
    }
    return out;
}

QList<QList<int>> groups(const DuplicateOutcome& outcome)
{
    QList<QList<int>> out;
    for (int g = 0; g < outcome.groupCount(); ++g) {
        const int from = outcome.groupStarts[std::size_t(g)];
        const int to = g + 1 < outcome.groupCount() ? outcome.groupStarts[std::size_t(g + 1)]
                                                    : int(outcome.members.size());
        QList<int> group;
        for (int i = from; i < to; ++i) {
            group << outcome.members[std::size_t(i)];
            if (outcome.groupOf(std::size_t(i)) != g + 1)
                return {};
        }
        out << group;
    }
    return out;
}

// The groups as the plainest reading of the rule finds them: every live slot's key, slots with the
// same key grouped in slot order, largest group first, groups of one size by their first slots.
QList<QList<int>> simpleGroups(const QByteArray& file)
{
    std::map<QByteArray, QList<int>> byKey;
    const int count = DataFile::slotCountForLength(file.size());
    for (int n = 1; n <= count; ++n) {
        QByteArray bytes = file.mid(qsizetype(n - 1) * slot::Size, slot::Size);
        bytes += QByteArray(slot::Size - bytes.size(), ' ');
        if (slot::bytesDeleted(bytes.constData(), bytes.size()))
            continue;
        const QByteArray key =
            addressKey(QByteArrayView(bytes.constData() + slot::AddressOffset, 120));
        if (!key.isEmpty())
            byKey[key] << n;
    }
    QList<QList<int>> out;
    for (const auto& [key, members] : byKey) {
        if (members.size() > 1)
            out << members;
    }
    std::sort(out.begin(), out.end(), [](const QList<int>& a, const QList<int>& b) {
        return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
    });
    return out;
}

// A generated file of `count` slots whose addresses come from `kinds` sites, each written in one
// of the ways that name the same site or nearly: the scheme and host in capitals, a trailing "/"
// or two, trailing spaces, the path in capitals, a two-byte character whose second byte is a
// capital letter, the whole 120 bytes filled; some slots deleted, some live with a first flag
// '?', some with no address. `far` puts each copy half the file away from its original.
QByteArray generatedFile(int count, int kinds, unsigned seed, bool far)
{
    std::mt19937 random(seed);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    const auto site = [](int k) {
        QByteArray path = "/p" + QByteArray::number(k % 97) + "/";
        // Lengths on both sides of 32, 64 and 96 bytes, up to the whole field.
        path += QByteArray(k % 70, char('a' + k % 26));
        QByteArray a = "http://site" + QByteArray::number(k) + ".example" + path;
        if (k % 11 == 0)
            a = "https://x.jp/\x83\x41" + QByteArray::number(k); // ア: a trail byte of 0x41
        if (k % 13 == 0)
            a = (a + QByteArray(120, 'z')).left(120);
        return a;
    };
    QByteArray out;
    out.reserve(qsizetype(count) * slot::Size);
    for (int n = 1; n <= count; ++n) {
        const int k = far ? (n <= count / 2 ? n : n - count / 2) % kinds : below(kinds);
        QByteArray a = site(k);
        switch (below(9)) {
        case 0:
            a = a.left(a.indexOf("://") + 3).toUpper() + a.mid(a.indexOf("://") + 3);
            break;
        case 1: {
            const qsizetype host = a.indexOf("://") + 3;
            const qsizetype end = a.indexOf('/', host);
            a = a.left(host) + a.mid(host, end - host).toUpper() + a.mid(end);
            break;
        }
        case 2:
            if (a.size() < 120 && !a.endsWith('/'))
                a += '/';
            else if (a.endsWith('/'))
                a.chop(1);
            break;
        case 3:
            if (a.size() < 119)
                a += "//";
            break;
        case 4:
            a = a.toUpper(); // the path too: another key
            break;
        case 5:
            if (a.contains("\x83\x41"))
                a.replace("\x83\x41", "\x83\x61"); // not the same character
            break;
        default:
            break;
        }
        QByteArray flags = liveFlags({n % 24});
        switch (below(12)) {
        case 0:
            flags = deletedFlags;
            break;
        case 1:
            flags[0] = '?';
            break;
        case 2:
            a = below(2) ? QByteArray() : QByteArray("/");
            break;
        default:
            break;
        }
        out += slotBytes(flags, a, "name " + QByteArray::number(n));
    }
    return out;
}

} // namespace

class TestDuplicates : public QObject {
    Q_OBJECT
private slots:
    void groupsLargestFirst();
    void fewAmongMany();
    void acrossBlocks_data();
    void acrossBlocks();
    void sameAsSimpleGrouping_data();
    void sameAsSimpleGrouping();
    void noneAndFailures();
};

void TestDuplicates::groupsLargestFirst()
{
    WorkFolder folder;
    folder.write(QStringLiteral("sites.dat"), file());
    const DuplicateOutcome outcome = findDuplicates(folder.path(QStringLiteral("sites.dat")), 0, 0);
    QCOMPARE(outcome.status, DuplicateOutcome::Status::Done);
    QCOMPARE(outcome.slotCount, 17);
    // Equal sizes keep the order of their first slots.
    QCOMPARE(groups(outcome), (QList<QList<int>>{{1, 2, 11}, {5, 6, 7}, {13, 14}}));
    // Every byte scan this processor runs finds the same.
    for (ScanKernel kernel : availableScanKernels()) {
        const DuplicateOutcome with =
            findDuplicatesWith(kernel, folder.path(QStringLiteral("sites.dat")), 0, 0);
        QCOMPARE(with.status, DuplicateOutcome::Status::Done);
        QCOMPARE(groups(with), (QList<QList<int>>{{1, 2, 11}, {5, 6, 7}, {13, 14}}));
    }
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), file());
}

void TestDuplicates::fewAmongMany()
{
    // 640 slots with two groups: few enough candidates to be read again one by one.
    QByteArray bytes;
    for (int n = 1; n <= 640; ++n) {
        QByteArray address = "http://site" + QByteArray::number(n) + ".example/";
        if (n == 500)
            address = "HTTP://SITE7.example/";
        if (n == 600 || n == 601)
            address = "http://site9.example";
        bytes += slotBytes(liveFlags(), address, "n");
    }
    WorkFolder folder;
    folder.write(QStringLiteral("sites.dat"), bytes);
    const DuplicateOutcome outcome = findDuplicates(folder.path(QStringLiteral("sites.dat")), 0, 0);
    QCOMPARE(outcome.status, DuplicateOutcome::Status::Done);
    QCOMPARE(groups(outcome), (QList<QList<int>>{{9, 600, 601}, {7, 500}}));
}

void TestDuplicates::acrossBlocks_data()
{
    QTest::addColumn<int>("copies");
    // A copy's original is read in an earlier block of the walk: one read again alone, and so
    // many that the file is read again in blocks.
    QTest::newRow("one") << 1;
    QTest::newRow("many") << 300;
}

void TestDuplicates::acrossBlocks()
{
    QFETCH(int, copies);
    // 8,000 slots, more than two blocks: the last `copies` slots repeat the first ones, their
    // hosts in capitals and without the trailing "/". The addresses are 61 to 65 bytes long, on
    // both sides of the end of a scan's first vector of 64 bytes.
    const int total = 8000;
    const auto address = [](int n) {
        return "http://site" + QByteArray::number(n) + ".example/" + QByteArray(40, 'p') + "/";
    };
    // One group more has a member in each of the three blocks, so that threads that walk
    // different blocks meet the same address.
    const QList<int> spread{400, 3100, 6200, 7000};
    QByteArray bytes;
    QList<QList<int>> expected{spread};
    for (int n = 1; n <= total; ++n) {
        const int original = n - (total - copies);
        QByteArray a = address(n);
        if (original >= 1) {
            a = "HTTP://SITE" + QByteArray::number(original) + ".EXAMPLE/" + QByteArray(40, 'p');
            expected << QList<int>{original, n};
        }
        if (spread.contains(n))
            a = spread.indexOf(n) % 2 ? "http://Spread.example/x" : "HTTP://spread.EXAMPLE/x/";
        bytes += slotBytes(liveFlags(), a, "n");
    }
    WorkFolder folder;
    folder.write(QStringLiteral("sites.dat"), bytes);
    for (ScanKernel kernel : availableScanKernels()) {
        for (int lanes : {1, 2, 3}) {
            const DuplicateOutcome outcome = findDuplicatesWith(
                ScanWay(kernel, lanes), folder.path(QStringLiteral("sites.dat")), 0, 0);
            QCOMPARE(outcome.status, DuplicateOutcome::Status::Done);
            QCOMPARE(outcome.slotCount, total);
            QCOMPARE(groups(outcome), expected);
        }
    }
}

void TestDuplicates::sameAsSimpleGrouping_data()
{
    QTest::addColumn<QByteArray>("file");
    constexpr int block = SlotBlocks::BlockSlots;
    // Few sites: groups of dozens, every block meeting every other.
    QTest::newRow("crowded") << generatedFile(3 * block + 17, 40, 1, false);
    // Many sites: pairs and threes, most of them across blocks (their keys read in blocks
    // again).
    QTest::newRow("spread") << generatedFile(5 * block + 1, 4000, 2, false);
    // Each copy half the file away, in another block.
    QTest::newRow("far") << generatedFile(4 * block, 3 * block, 3, true);
    // Nearly every site once, a few copies across blocks (their keys read one by one).
    QTest::newRow("rare") << generatedFile(6 * block, 3000000, 4, false);
    // Copies on both sides of each block's edge (DUPLICATES walks half blocks), the file ending in
    // a short slot.
    QByteArray edges = generatedFile(3 * block + 2, 3000000, 5, false);
    for (int n :
         {block / 2, block / 2 + 1, block, block + 1, 2 * block, 2 * block + 1, 3 * block + 2})
        edges = withSlot(
            edges, n,
            slotBytes(liveFlags(), n % 2 ? "HTTP://Edge.example/" : "http://edge.EXAMPLE", "edge"));
    edges.chop(100); // the last slot short, yet a slot: more than half of one
    QTest::newRow("block edges") << edges;
    QTest::newRow("one block") << generatedFile(700, 90, 6, false);
}

void TestDuplicates::sameAsSimpleGrouping()
{
    QFETCH(QByteArray, file);
    WorkFolder folder;
    folder.write(QStringLiteral("sites.dat"), file);
    const QList<QList<int>> expected = simpleGroups(file);
    QVERIFY(expected.size() > 1);
    for (ScanKernel kernel : availableScanKernels()) {
        for (int lanes : {1, 2, 4, 8}) {
            const DuplicateOutcome outcome = findDuplicatesWith(
                ScanWay(kernel, lanes), folder.path(QStringLiteral("sites.dat")), 0, 0);
            QCOMPARE(outcome.status, DuplicateOutcome::Status::Done);
            QCOMPARE(groups(outcome), expected);
        }
    }
}

void TestDuplicates::noneAndFailures()
{
    WorkFolder folder;
    folder.write(QStringLiteral("sites.dat"),
                 slotBytes(liveFlags(), "http://a/") + slotBytes(liveFlags(), "http://b/"));
    DuplicateOutcome outcome = findDuplicates(folder.path(QStringLiteral("sites.dat")), 0, 0);
    QCOMPARE(outcome.status, DuplicateOutcome::Status::Done);
    QCOMPARE(outcome.groupCount(), 0);
    QVERIFY(outcome.members.empty());

    std::atomic<bool> cancel{true};
    outcome = findDuplicates(folder.path(QStringLiteral("sites.dat")), 0, 0, &cancel);
    QCOMPARE(outcome.status, DuplicateOutcome::Status::Cancelled);

    const QString missing = folder.path(QStringLiteral("missing.dat"));
    outcome = findDuplicates(missing, 0, 0);
    QCOMPARE(outcome.status, DuplicateOutcome::Status::Failed);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->cause.kind, StoreError::Kind::CannotRead);
    QCOMPARE(outcome.error->cause.systemError, ENOENT);
    QCOMPARE(
        messages::text(*outcome.error),
        QStringLiteral("Cannot read data file \"%1\": No such file or directory").arg(missing));
}

QTEST_GUILESS_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
