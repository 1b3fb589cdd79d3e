// FIND's matching on real data files: slots built byte by byte in code page 932 (the bytes written
// out here, not produced by the program's encoder), searched through findSlots.

#include "commands/find_search.h"
#include "commands/messages.h"
#include "file_fixture.h"
#include "store/slot_blocks.h"

#include <QTest>

using namespace fixture;

namespace {

const QByteArray live = liveFlags();
const QByteArray deleted = deletedFlags;

// Code page 932 forms, byte by byte.
const QByteArray newsKatakana = "\x83\x6a\x83\x85\x81\x5b\x83\x58"; // ニュース
const QByteArray newsHiragana = "\x82\xc9\x82\xe3\x81\x5b\x82\xb7"; // にゅーす
const QByteArray newsHalfWidth = "\xc6\xad\xb0\xbd";                // ﾆｭｰｽ
const QByteArray qtFullWidth = "\x82\x70\x82\x94";                  // Ｑｔ
const QByteArray gaVoiced = "\x82\xaa";                             // が
const QByteArray kaHalfVoiced = "\xb6\xde";                         // ｶﾞ
const QByteArray circledOne = "\x87\x40";                           // ①
// "ｃX": 82 83 58, whose last two bytes read alone would be ス (83 58).
const QByteArray straddle = QByteArray("\x82\x83") + "X";

struct Fixture {
    QTemporaryDir dir;
    QString path;
    explicit Fixture(const QList<QByteArray>& contents)
    {
        path = dir.filePath(QStringLiteral("sites.dat"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the fixture");
        for (const QByteArray& s : contents)
            f.write(s);
    }
};

// The file every row searches: one behaviour a slot.
QList<QByteArray> fileSlots()
{
    return {
        /* 1 */ slotBytes(liveFlags({1}), "https://www.qt.io/", "Qt", "The toolkit"),
        /* 2 */ slotBytes(liveFlags({2}), "http://news.example/", newsKatakana + " daily"),
        /* 3 */ slotBytes(liveFlags({1, 2}), "http://kana.example/", newsHiragana),
        /* 4 */ slotBytes(live, "http://half.example/", newsHalfWidth),
        /* 5 */ slotBytes(live, "http://wide.example/", qtFullWidth + " wide"),
        /* 6 */ slotBytes(live, "http://straddle.example/", straddle),
        // The address ends in "ab" at its 120th byte, the name starts with "cd".
        /* 7 */ slotBytes(live, QByteArray(118, 'x') + "ab", "cd name"),
        /* 8 */ slotBytes(deleted, "http://gone.example/", "Qt removed " + newsKatakana),
        /* 9 */ slotBytes(live, "http://voiced.example/", gaVoiced + " / " + kaHalfVoiced),
        /* 10 */ slotBytes(live, "http://circled.example/", circledOne + " first", "tail  "),
        // A lead byte as the field's last byte: a broken character, read on its own.
        /* 11 */ slotBytes(live, "http://broken.example/", QByteArray(119, 'z') + "\x83"),
    };
}

// A file where "e" is everywhere and what follows it decides: the byte after it ASCII in either
// case, a full-width or half-width form, kana, a compatibility form, an "e" that is the second
// byte of テ (83 65), an "e" at a field's last byte, the rare byte at a query's end or middle.
QList<QByteArray> commonFirstSlots()
{
    return {
        /* 1 */ slotBytes(live, "http://s1/eeeeeeee exit"),
        /* 2 */ slotBytes(live, "http://s2/", "eEeE EXPORT"),
        /* 3 */ slotBytes(live, "http://s3/", "e\x82\x98tra"), // eｘtra
        /* 4 */ slotBytes(live, "http://s4/", "\x83\x65x"),    // テx
        /* 5 */ slotBytes(live, QByteArray(119, 'a') + "e", "xylophone"),
        /* 6 */ slotBytes(live, "http://s6/", "e\xc6 half"),     // eﾆ
        /* 7 */ slotBytes(live, "http://s7/", "e\x82\xc9 hira"), // eに
        /* 8 */ slotBytes(live, "http://s8/", "e\x87\x40z"),     // e①z
        /* 9 */ slotBytes(live, "http://s9/", "", "eeeeeq"),
        /* 10 */ slotBytes(live, "http://s10/", "", "eeeqeee"),
        /* 11 */ slotBytes(deleted, "http://s11/", "exempt"),
        /* 12 */ slotBytes(live, "http://s12/", "eeee"),
        /* 13 */ slotBytes(live, "http://s13/", "ex\x83\x65"), // exテ
    };
}

using Hits = std::vector<int>;

} // namespace

Q_DECLARE_METATYPE(FindQuery)

class TestFindSearch : public QObject {
    Q_OBJECT
private slots:
    void matching_data();
    void matching();
    void commonFirstCharacter_data();
    void commonFirstCharacter();
    void mostSlotsHit_data();
    void mostSlotsHit();
    void firstHitsBeforeTheEnd();
    void shortLastSlotAndMissingFile();
    void cancelled();
};

void TestFindSearch::matching_data()
{
    QTest::addColumn<FindQuery>("query");
    QTest::addColumn<QList<int>>("expected");

    const auto text = [](const QString& t) {
        FindQuery q;
        q.text = t;
        return q;
    };
    const auto all = QList<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11};

    QTest::newRow("empty query lists every live entry") << FindQuery{} << all;
    FindQuery everySlot;
    everySlot.includeDeleted = true;
    QTest::newRow("with deleted entries, every slot")
        << everySlot << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("ASCII case") << text(QStringLiteral("qt")) << QList<int>{1, 5};
    QTest::newRow("full-width query finds ASCII")
        << text(QStringLiteral("ｑＴ")) << QList<int>{1, 5};
    QTest::newRow("katakana query, kana as one")
        << text(QStringLiteral("ニュース")) << QList<int>{2, 3, 4};
    QTest::newRow("hiragana query, kana as one")
        << text(QStringLiteral("にゅーす")) << QList<int>{2, 3, 4};
    FindQuery strictKana = text(QStringLiteral("ニュース"));
    strictKana.kanaAsOne = false;
    QTest::newRow("katakana query, kana apart") << strictKana << QList<int>{2, 4};
    QTest::newRow("half-width query") << text(QStringLiteral("ﾆｭｰｽ")) << QList<int>{2, 3, 4};
    QTest::newRow("not across the bytes of two characters")
        << text(QStringLiteral("ス")) << QList<int>{2, 3, 4};
    QTest::newRow("the straddling bytes' own text") << text(QStringLiteral("cx")) << QList<int>{6};
    QTest::newRow("a match cut by the field's end") << text(QStringLiteral("abcd")) << QList<int>{};
    QTest::newRow("up to the field's end") << text(QStringLiteral("xab")) << QList<int>{7};
    QTest::newRow("the next field's start") << text(QStringLiteral("cd n")) << QList<int>{7};
    QTest::newRow("filling spaces are not part of a field")
        << text(QStringLiteral("tail ")) << QList<int>{};
    QTest::newRow("spaces inside a field are") << text(QStringLiteral("first")) << QList<int>{10};
    QTest::newRow("voiced kana is not its plain kana")
        << text(QStringLiteral("か")) << QList<int>{};
    QTest::newRow("voiced kana, composed and half-width")
        << text(QStringLiteral("が")) << QList<int>{9};
    QTest::newRow("half-width voiced kana query") << text(QStringLiteral("ｶﾞ")) << QList<int>{9};
    QTest::newRow("compatibility form") << text(QStringLiteral("1 f")) << QList<int>{10};
    QTest::newRow("nothing stored holds it") << text(QStringLiteral("€")) << QList<int>{};

    FindQuery withDeleted = text(QStringLiteral("removed"));
    QTest::newRow("a deleted slot holding the query") << withDeleted << QList<int>{};
    withDeleted.includeDeleted = true;
    QTest::newRow("deleted slots included") << withDeleted << QList<int>{8};
    FindQuery deletedNews = text(QStringLiteral("ニュース"));
    deletedNews.includeDeleted = true;
    QTest::newRow("deleted slots included, Japanese") << deletedNews << QList<int>{2, 3, 4, 8};

    FindQuery cat1;
    cat1.categories[0] = Tick::Ticked;
    QTest::newRow("category 1 ticked") << cat1 << QList<int>{1, 3};
    FindQuery cat1not2 = cat1;
    cat1not2.categories[1] = Tick::NotTicked;
    QTest::newRow("category 1 ticked, 2 not") << cat1not2 << QList<int>{1};
    FindQuery newsCat2 = text(QStringLiteral("ニュース"));
    newsCat2.categories[1] = Tick::Ticked;
    QTest::newRow("text and category") << newsCat2 << QList<int>{2, 3};
    FindQuery notCat1WithDeleted;
    notCat1WithDeleted.categories[0] = Tick::NotTicked;
    notCat1WithDeleted.includeDeleted = true;
    QTest::newRow("a deleted slot has no category ticked")
        << notCat1WithDeleted << QList<int>{2, 4, 5, 6, 7, 8, 9, 10, 11};

    FindQuery addressOnly = text(QStringLiteral("qt"));
    addressOnly.inName = false;
    addressOnly.inComment = false;
    QTest::newRow("address only") << addressOnly << QList<int>{1};
    FindQuery commentOnly = text(QStringLiteral("toolkit"));
    commentOnly.inComment = false;
    QTest::newRow("comment not searched") << commentOnly << QList<int>{};
    QTest::newRow("a broken character at a field's end")
        << text(QStringLiteral("zz")) << QList<int>{11};
}

void TestFindSearch::matching()
{
    QFETCH(FindQuery, query);
    QFETCH(QList<int>, expected);
    Fixture file(fileSlots());
    const FindOutcome outcome = findSlots(file.path, 0, 0, query);
    QCOMPARE(outcome.status, FindOutcome::Status::Done);
    QCOMPARE(outcome.slotCount, 11);
    QCOMPARE(QList<int>(outcome.hits.begin(), outcome.hits.end()), expected);
    // Every byte scan this processor runs finds the same.
    for (ScanKernel kernel : availableScanKernels()) {
        const FindOutcome with = findSlotsWith(kernel, file.path, 0, 0, query);
        QCOMPARE(with.status, FindOutcome::Status::Done);
        QCOMPARE(QList<int>(with.hits.begin(), with.hits.end()), expected);
    }
    // The slot by slot rule agrees with the block search.
    const QList<QByteArray> stored = fileSlots();
    QList<int> bySlot;
    for (int n = 1; n <= stored.size(); ++n) {
        if (slotMatches(stored[n - 1].constData(), query))
            bySlot << n;
    }
    QCOMPARE(bySlot, expected);

    // The same slots over and over through more than three blocks, searched on one thread and on
    // several: every copy of a matching slot is found, in slot order, each once.
    const int copies = 3 * 3072 + 100;
    QList<QByteArray> repeated;
    QList<int> everyCopy;
    for (int n = 1; n <= copies; ++n) {
        const int original = (n - 1) % int(stored.size()) + 1;
        repeated << stored[original - 1];
        if (expected.contains(original))
            everyCopy << n;
    }
    Fixture big(repeated);
    for (int lanes : {1, 2, 4, 8}) {
        const FindOutcome with =
            findSlotsWith(ScanWay(ScanKernel::Fastest, lanes), big.path, 0, 0, query);
        QCOMPARE(with.status, FindOutcome::Status::Done);
        QCOMPARE(with.slotCount, copies);
        QCOMPARE(QList<int>(with.hits.begin(), with.hits.end()), everyCopy);
    }
}

void TestFindSearch::commonFirstCharacter_data()
{
    QTest::addColumn<FindQuery>("query");
    QTest::addColumn<QList<int>>("expected");
    const auto text = [](const QString& t, bool kana = true, bool deleted = false) {
        FindQuery q;
        q.text = t;
        q.kanaAsOne = kana;
        q.includeDeleted = deleted;
        return q;
    };
    QTest::newRow("one character")
        << text(QStringLiteral("e")) << QList<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13};
    QTest::newRow("second byte ASCII, either case")
        << text(QStringLiteral("ex")) << QList<int>{1, 2, 3, 13};
    QTest::newRow("upper-case query") << text(QStringLiteral("EX")) << QList<int>{1, 2, 3, 13};
    QTest::newRow("full-width query") << text(QStringLiteral("ｅｘ")) << QList<int>{1, 2, 3, 13};
    QTest::newRow("deleted slots included")
        << text(QStringLiteral("ex"), true, true) << QList<int>{1, 2, 3, 11, 13};
    QTest::newRow("second character two bytes, kana as one")
        << text(QStringLiteral("eニ")) << QList<int>{6, 7};
    QTest::newRow("second character two bytes, kana apart")
        << text(QStringLiteral("eニ"), false) << QList<int>{6};
    QTest::newRow("hiragana second, kana as one")
        << text(QStringLiteral("eに")) << QList<int>{6, 7};
    QTest::newRow("hiragana second, kana apart")
        << text(QStringLiteral("eに"), false) << QList<int>{7};
    QTest::newRow("compatibility form second") << text(QStringLiteral("e1z")) << QList<int>{8};
    QTest::newRow("rare byte at the end") << text(QStringLiteral("eeq")) << QList<int>{9, 10};
    QTest::newRow("rare byte in the middle") << text(QStringLiteral("eqe")) << QList<int>{10};
    QTest::newRow("rare byte first") << text(QStringLiteral("qe")) << QList<int>{10};
    QTest::newRow("third character after a two-byte second")
        << text(QStringLiteral("ext")) << QList<int>{3};
    QTest::newRow("third character in the other case")
        << text(QStringLiteral("EXp")) << QList<int>{2};
    QTest::newRow("third character after a half-width second")
        << text(QStringLiteral("eﾆ ")) << QList<int>{6, 7};
    QTest::newRow("two-byte third character") << text(QStringLiteral("exて")) << QList<int>{13};
    QTest::newRow("first character two bytes") << text(QStringLiteral("テx")) << QList<int>{4};
    QTest::newRow("first character half-width") << text(QStringLiteral("ﾃx")) << QList<int>{4};
    QTest::newRow("space second, never a filling space")
        << text(QStringLiteral("e ")) << QList<int>{1, 2};
}

void TestFindSearch::commonFirstCharacter()
{
    QFETCH(FindQuery, query);
    QFETCH(QList<int>, expected);
    const QList<QByteArray> stored = commonFirstSlots();
    QList<int> bySlot;
    for (int n = 1; n <= stored.size(); ++n) {
        if (slotMatches(stored[n - 1].constData(), query))
            bySlot << n;
    }
    QCOMPARE(bySlot, expected);
    Fixture file(stored);
    for (ScanKernel kernel : availableScanKernels()) {
        const FindOutcome with = findSlotsWith(kernel, file.path, 0, 0, query);
        QCOMPARE(with.status, FindOutcome::Status::Done);
        QCOMPARE(QList<int>(with.hits.begin(), with.hits.end()), expected);
    }
}

// Files where six slots of seven hold the query in place, so that each slot is settled at its
// first hit and the words after it are never flagged; the seventh is a slot where a stored form
// of the query stands in the bytes but is no match, or is one only by the full rule.
void TestFindSearch::mostSlotsHit_data()
{
    QTest::addColumn<FindQuery>("query");
    QTest::addColumn<QByteArray>("common"); // a slot that matches
    QTest::addColumn<QByteArray>("odd");
    QTest::addColumn<bool>("oddMatches");
    const auto text = [](const QString& t) {
        FindQuery q;
        q.text = t;
        return q;
    };
    const FindQuery ex = text(QStringLiteral("ex"));
    const QByteArray example = slotBytes(live, "http://www.example.com/", "Example");
    QTest::newRow("a form starting in a character's second byte")
        << ex << example << slotBytes(live, "http://s/", "\x83\x65x") << false; // テx
    QTest::newRow("the form's first byte before other bytes")
        << ex << example << slotBytes(live, "http://s/", "e\x83\x65x eq") << false; // eテx eq
    QTest::newRow("a form followed by a two-byte character")
        << ex << example << slotBytes(live, "http://s/", "ex\x83\x65") << true; // exテ
    QTest::newRow("full-width bytes, a match by folding")
        << ex << example << slotBytes(live, "http://s/", "\x82\x85\x82\x98") << true; // ｅｘ
    QTest::newRow("a voiced mark joining the form's last character")
        << text(QStringLiteral("ｶ")) << slotBytes(live, "http://s/", "\xb6\xc0") // ｶﾀ
        << slotBytes(live, "http://s/", "\xb6\xde") << false;                    // ｶﾞ
    const FindQuery ab = text(QStringLiteral("ab"));
    const QByteArray abName = slotBytes(live, "http://s/", "ab");
    QTest::newRow("a form running into the next field")
        << ab << abName << slotBytes(live, QByteArray(119, 'x') + "a", "b") << false;
    QTest::newRow("a form up to the field's last byte")
        << ab << abName << slotBytes(live, QByteArray(118, 'x') + "ab", "b") << true;
    QTest::newRow("a form running into the filling spaces")
        << text(QStringLiteral("ab ")) << slotBytes(live, "http://s/", "ab c") << abName << false;
    QTest::newRow("a deleted slot")
        << ex << example << slotBytes(deleted, "http://www.example.com/") << false;
    FindQuery exDeleted = ex;
    exDeleted.includeDeleted = true;
    QTest::newRow("a deleted slot, deleted entries included")
        << exDeleted << example << slotBytes(deleted, "http://www.example.com/") << true;
    FindQuery exTicked = ex;
    exTicked.categories[0] = Tick::Ticked;
    QTest::newRow("a slot without the ticked category")
        << exTicked << slotBytes(liveFlags({1}), "http://www.example.com/")
        << slotBytes(live, "http://www.example.com/") << false;
    FindQuery exName = ex;
    exName.inAddress = false;
    QTest::newRow("the form in a field not searched")
        << exName << slotBytes(live, "http://s/", "Example")
        << slotBytes(live, "http://www.example.com/") << false;
}

void TestFindSearch::mostSlotsHit()
{
    QFETCH(FindQuery, query);
    QFETCH(QByteArray, common);
    QFETCH(QByteArray, odd);
    QFETCH(bool, oddMatches);
    QVERIFY(slotMatches(common.constData(), query));
    QCOMPARE(slotMatches(odd.constData(), query), oddMatches);
    const int count = 3 * SlotBlocks::BlockSlots + 100;
    QList<QByteArray> contents;
    Hits expected;
    for (int n = 1; n <= count; ++n) {
        contents << (n % 7 == 0 ? odd : common);
        if (n % 7 != 0 || oddMatches)
            expected.push_back(n);
    }
    Fixture file(contents);
    for (ScanKernel kernel : availableScanKernels()) {
        for (int lanes : {1, 8}) {
            const FindOutcome with = findSlotsWith(ScanWay(kernel, lanes), file.path, 0, 0, query);
            QCOMPARE(with.status, FindOutcome::Status::Done);
            QCOMPARE(with.hits, expected);
        }
    }
}

void TestFindSearch::firstHitsBeforeTheEnd()
{
    // Eight blocks; "Qt" only in slot 1 of the fifth block and in the last slot. The first hits
    // come once, before the search is over, as soon as the blocks from slot 1 on hold one: on one
    // thread after the fifth block, on four at the latest when the walk ends; eight lanes read
    // half blocks, so theirs reach at least the end of the half block with the hit.
    constexpr int Block = SlotBlocks::BlockSlots;
    const QByteArray plain = slotBytes(live, "http://plain.example/", "plain");
    const QByteArray qt = fileSlots().front();
    QList<QByteArray> contents(8 * Block, plain);
    contents[4 * Block] = qt;
    contents.back() = qt;
    Fixture big(contents);
    FindQuery q;
    q.text = QStringLiteral("qt");
    const Hits all{4 * Block + 1, 8 * Block};
    for (int lanes : {1, 4, 8}) {
        const int read = lanes > SlotBlocks::MaxLanes ? SlotBlocks::HalfBlockSlots : Block;
        int calls = 0;
        Hits first;
        int through = 0;
        const FindOutcome outcome =
            findSlotsWith(ScanWay(ScanKernel::Fastest, lanes), big.path, 0, 0, q, nullptr, {},
                          [&](std::vector<int> hits, int upTo, int total) {
                              ++calls;
                              first = std::move(hits);
                              through = upTo;
                              QCOMPARE(total, 8 * Block);
                          });
        QCOMPARE(outcome.hits, all);
        QCOMPARE(calls, 1);
        QVERIFY(through % read == 0 && through >= 4 * Block + read);
        // Exactly the hits up to where they reach.
        Hits expected;
        for (int n : all) {
            if (n <= through)
                expected.push_back(n);
        }
        QCOMPARE(first, expected);
        if (lanes == 1)
            QCOMPARE(through, 5 * Block);
    }
    // No hit: never called.
    q.text = QStringLiteral("nowhere");
    int calls = 0;
    findSlots(big.path, 0, 0, q, nullptr, {}, [&](std::vector<int>, int, int) { ++calls; });
    QCOMPARE(calls, 0);
}

void TestFindSearch::shortLastSlotAndMissingFile()
{
    // A slot and a short one of 200 bytes (counted, since it is more than half a slot): its
    // missing bytes read as spaces.
    Fixture file({slotBytes(live, "http://a/", "first"),
                  QByteArray(24, '.') + padded("http://short/", 176)});
    FindQuery q;
    q.text = QStringLiteral("short");
    FindOutcome outcome = findSlots(file.path, 0, 0, q);
    QCOMPARE(outcome.slotCount, 2);
    QCOMPARE(outcome.hits, Hits{2});

    const QString none = file.dir.filePath(QStringLiteral("none.dat"));
    outcome = findSlots(none, 0, 0, q);
    QCOMPARE(outcome.status, FindOutcome::Status::Failed);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->cause.kind, StoreError::Kind::CannotRead);
    QCOMPARE(messages::text(*outcome.error),
             QStringLiteral("Cannot read data file \"%1\": No such file or directory").arg(none));

    // The program's file replaced behind its back is not searched.
    outcome = findSlots(file.path, 1, 1, q);
    QCOMPARE(outcome.status, FindOutcome::Status::Failed);
    QVERIFY(outcome.error);
    QCOMPARE(messages::text(*outcome.error),
             QStringLiteral("Data file \"%1\" was removed or replaced by another program; "
                            "nothing was read. Use SET DATA to open it again.")
                 .arg(file.path));
}

void TestFindSearch::cancelled()
{
    Fixture file(fileSlots());
    std::atomic<bool> cancel{true};
    const FindOutcome outcome = findSlots(file.path, 0, 0, FindQuery{}, &cancel);
    QCOMPARE(outcome.status, FindOutcome::Status::Cancelled);
    QVERIFY(outcome.hits.empty());

    // Cancelled while four threads search twenty blocks: every one stops, and nothing is found.
    Fixture big(QList<QByteArray>(20 * 3072, fileSlots().front()));
    std::atomic<bool> stop{false};
    int reports = 0;
    const FindOutcome stopped = findSlotsWith(ScanWay(ScanKernel::Fastest, 4), big.path, 0, 0,
                                              FindQuery{}, &stop, [&](int done, int total) {
                                                  QVERIFY(done > 0 && done <= total);
                                                  QCOMPARE(total, 20 * 3072);
                                                  ++reports;
                                                  stop = true;
                                              });
    // Lane 0 reports after its first block; on a loaded machine the other lanes may have done
    // every other block by then, and then the walk is complete rather than cancelled. Either way
    // no lane starts a block once the stop is set, so there is one report and never a part list.
    if (stopped.status == FindOutcome::Status::Cancelled)
        QVERIFY(stopped.hits.empty());
    else {
        QCOMPARE(stopped.status, FindOutcome::Status::Done);
        QCOMPARE(stopped.hits, findSlots(big.path, 0, 0, FindQuery{}, nullptr).hits);
    }
    QCOMPARE(reports, 1);
}

QTEST_GUILESS_MAIN(TestFindSearch)
#include "tst_find_search.moc"
