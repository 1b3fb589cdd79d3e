// FIND's list on a real data file: the search, the LINK condition and the order of a column, all
// made by findListing, the way the FIND window's thread makes them.

#include "commands/find_listing.h"
#include "commands/messages.h"
#include "commands/slot_table_model.h"
#include "file_fixture.h"

#include <QTest>

using namespace fixture;

namespace {

const QByteArray hiraganaA = "\x82\xa0";  // あ
const QByteArray hiraganaKa = "\x82\xa9"; // か
const QByteArray katakanaA = "\x83\x41";  // ア

QList<QByteArray> fileSlots()
{
    return {
        /* 1 */ slotBytes(liveFlags({2}), "http://b.example/", "item 10", "x"),
        /* 2 */ slotBytes(liveFlags({1}), "http://a.example/", "Item 9", "y"),
        /* 3 */ slotBytes(liveFlags({1, 2}), "http://c.example/", "item 9a"),
        /* 4 */ slotBytes(liveFlags(), "http://d.example/", "ITEM 009"),
        /* 5 */ slotBytes(liveFlags(), "http://e.example/", hiraganaKa),
        /* 6 */ slotBytes(liveFlags(), "http://f.example/", hiraganaA),
        /* 7 */ slotBytes(liveFlags(), "http://g.example/", katakanaA),
        /* 8 */ slotBytes(liveFlags(), "http://h.example/", "alpha"),
        /* 9 */ slotBytes(deletedFlags, "http://gone.example/", "item 1"),
        /* 10 */ slotBytes(liveFlags(), "http://i.example/", "item 2"),
    };
}

struct DataFixture {
    QTemporaryDir dir;
    QString path;
    QList<QByteArray> stored = fileSlots();
    DataFixture()
    {
        path = dir.filePath(QStringLiteral("sites.dat"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the fixture");
        for (const QByteArray& s : stored)
            f.write(s);
    }
    LinkResult result(LinkOutcome outcome) const
    {
        LinkResult r;
        r.outcome = outcome;
        r.checkedAt = QDateTime::currentDateTimeUtc();
        return r;
    }
};

std::vector<int> listOf(std::initializer_list<int> numbers)
{
    return std::vector<int>(numbers);
}

} // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class TestFindListing : public QObject {
    Q_OBJECT
private slots:
    void columnOrder_data();
    void columnOrder();
    void linkConditionAndOrder();
    void failedReadListsNothing();
};

void TestFindListing::columnOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<std::vector<int>>("expected");
    // Numbers inside names by value, case folded; kana after ASCII, hiragana in syllabary order,
    // then katakana; equal keys ("Item 9", "ITEM 009") keep slot order, either way round.
    QTest::newRow("name up") << int(SlotTableModel::NameColumn) << true
                             << listOf({8, 10, 2, 4, 3, 1, 6, 5, 7});
    QTest::newRow("name down") << int(SlotTableModel::NameColumn) << false
                               << listOf({7, 5, 6, 1, 3, 2, 4, 10, 8});
    QTest::newRow("slot down, by number")
        << int(SlotTableModel::SlotColumn) << false << listOf({10, 8, 7, 6, 5, 4, 3, 2, 1});
    QTest::newRow("address up") << int(SlotTableModel::AddressColumn) << true
                                << listOf({2, 1, 3, 4, 5, 6, 7, 8, 10});
    // Category 1 ticked first, then category 2.
    QTest::newRow("categories up")
        << int(SlotTableModel::CategoriesColumn) << true << listOf({3, 2, 1, 4, 5, 6, 7, 8, 10});
}

void TestFindListing::columnOrder()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(std::vector<int>, expected);
    DataFixture data;
    FindListing listing;
    listing.column = column;
    listing.ascending = ascending;
    const FindOutcome outcome = findListing(data.path, 0, 0, listing, LinkResults());
    QCOMPARE(outcome.status, FindOutcome::Status::Done);
    QCOMPARE(outcome.slotCount, 10);
    QCOMPARE(outcome.hits, expected);
}

void TestFindListing::linkConditionAndOrder()
{
    DataFixture data;
    LinkResults links;
    links.set(1, linkSlotHash(data.stored[0]), data.result(LinkOutcome::Gone));
    links.set(2, linkSlotHash(data.stored[1]), data.result(LinkOutcome::Ok));
    links.set(3, linkSlotHash(data.stored[2]), data.result(LinkOutcome::Gone));
    // Checked when the slot held other bytes: it reads as not checked.
    links.set(4, linkSlotHash(data.stored[0]), data.result(LinkOutcome::Gone));

    FindListing listing;
    listing.linkOnly = {LinkOutcome::Gone};
    FindOutcome outcome = findListing(data.path, 0, 0, listing, links);
    QCOMPARE(outcome.hits, listOf({1, 3}));
    // Several outcomes, ordered by outcome: OK before GONE.
    listing.linkOnly = {LinkOutcome::Gone, LinkOutcome::Ok};
    listing.column = SlotTableModel::LinkColumn;
    outcome = findListing(data.path, 0, 0, listing, links);
    QCOMPARE(outcome.hits, listOf({2, 1, 3}));

    listing.linkOnly.clear();
    listing.query.text = QStringLiteral("item");
    listing.column = SlotTableModel::LinkColumn;
    outcome = findListing(data.path, 0, 0, listing, links);
    QCOMPARE(outcome.hits, listOf({2, 1, 3, 4, 10}));
}

void TestFindListing::failedReadListsNothing()
{
    DataFixture data;
    // The file at the path is not the one the program opened (another device and inode): no
    // part of the list may be shown as if it were.
    for (int column : {int(SlotTableModel::SlotColumn), int(SlotTableModel::NameColumn)}) {
        FindListing listing;
        listing.column = column;
        const FindOutcome outcome = findListing(data.path, 1, 1, listing, LinkResults());
        QCOMPARE(outcome.status, FindOutcome::Status::Failed);
        QVERIFY(outcome.hits.empty());
        QVERIFY(outcome.error);
        QCOMPARE(messages::text(*outcome.error),
                 QStringLiteral("Data file \"%1\" was removed or replaced by another program; "
                                "nothing was read. Use SET DATA to open it again.")
                     .arg(data.path));
    }
}

QTEST_GUILESS_MAIN(TestFindListing)
#include "tst_find_listing.moc"
