// IMPORT BOOKMARK's reading, planning and writing against browsers' own files and small files in
// their formats: every file imported into a real data file and the slots compared byte for byte
// with slots built here from the format's rules.

#include "bookmark_expected.h"
#include "commands/bookmark_import.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "file_fixture.h"
#include "store/backup.h"
#include "store/bookmark_writer.h"
#include "store/cp932.h"
#include "store/data_file.h"
#include "store/run_state.h"
#include "store/store_fixture.h"
#include "store_reports.h"
#include "tests/store_reports.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace bookmark_in;

namespace {

QByteArray sjis(const QString& text)
{
    return cp932::encode(text);
}

// The 24 bytes at the front of a slot, one for each category: '@' puts the entry in it, '.' leaves
// it out. Categories count from 1, so {3} sets the byte at offset 2, and a number outside 1 to 24
// has no byte here.
QByteArray flagsWith(std::initializer_list<int> set)
{
    QByteArray flags(24, '.');
    for (int k : set)
        flags[k - 1] = '@';
    return flags;
}

QByteArray slotOf(const QByteArray& flags, const QByteArray& address, const QByteArray& name,
                  const QByteArray& comment = {})
{
    // A slot is 384 bytes: 24 flags, then address, name and comment of 120 bytes each, so the
    // comment starts at 24 + 120 + 120 = 264. The sizes and offsets used in the tests below rest
    // on this layout.
    return fixture::slotBytes(flags, address, name, comment);
}

QString dataPath(const char* name)
{
    return QStringLiteral(ZORVAL_TEST_DATA "/") + QLatin1String(name);
}

// Categories not given are called "category 1" to "category 24", so that defaultChoices() finds no
// folder or tag of the same name for them and a flag set in a result comes from a name the test
// passed.
std::array<QString, 24> categories(std::initializer_list<std::pair<int, QString>> names)
{
    std::array<QString, 24> out;
    for (int k = 1; k <= 24; ++k)
        out[size_t(k - 1)] = QStringLiteral("category %1").arg(k);
    for (const auto& [k, name] : names)
        out[size_t(k - 1)] = name;
    return out;
}

// The sentence of an error, empty for none.
QString whyNot(const std::optional<CommandError>& error)
{
    return error ? messages::text(*error) : QString();
}

// Entry i of the plan with its texts; a text that cannot be read back fails the test.
Entry at(const Plan& plan, size_t i)
{
    EntryRead read = plan.entries.at(i);
    // qFail() records the failure without leaving this function, so the caller goes on with
    // whatever the entry holds. A test that expects a text to be lost has to read
    // plan.entries.at() itself, as entriesNotReadBackAreWrittenDeleted() does.
    if (read.error)
        QTest::qFail(qPrintable(whyNot(read.error)), __FILE__, __LINE__);
    return std::move(read.entry);
}

QList<Entry> allEntries(const Plan& plan)
{
    QList<Entry> out;
    for (size_t i = 0; i < plan.entries.size(); ++i)
        out.append(at(plan, i));
    return out;
}

// 64 characters of two bytes each, 128 bytes in code page 932 and so 8 more than the name field
// holds. The expected slot keeps the first 60 characters, which fill its 120 bytes exactly.
const QString firefoxLongName =
    QStringLiteral("とても長い名前のブックマークとても長い名前のブックマークとても長い名前のブック"
                   "マークとても長い名前のブックマークとても長い名前の");
// 156 bytes long. By default such an entry is skipped; when cutting is chosen the first 120 bytes
// are stored.
const QString chromiumLong = QStringLiteral(
    "https://travel.example.jp/segment01/segment02/segment03/segment04/segment05/segment06/"
    "segment07/segment08/segment09/segment10/segment11/segment12/index.html");

enum Options { Defaults = 0, All = 1 };

// A bookmark file in UTF-8 around `body` (its <DT> lines).
QByteArray bookmarkFile(const QByteArray& body)
{
    // The file declares UTF-8, so the body must be given in UTF-8 as well.
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n" +
           body + "</DL><p>\n";
}

// A file of folders nested six deep, entries before and after each inner folder, the folder names
// with character references, markup, line ends and Japanese in them, repeated `rounds` times.
QByteArray nestedFolders(int rounds)
{
    // The parser must give these as plain text: references resolved, the bold tags gone, white
    // space at the ends removed. CR LF in the third name becomes one space next to the one already
    // there, which is why two are expected between its words.
    static const char* const names[] = {"Level &amp; one", "<b>Bold</b> two", "  spaced\r\n three ",
                                        "日本語の四",      "&lt;five&gt;",    "六 &#x1F370;"};
    QByteArray body;
    int n = 0;
    // One round makes 30 entries: three after each folder opens, numbers 0 to 17, then two before
    // each folder closes, from the innermost outwards, 18 to 29. Numbers 26 and 27 thus lie two
    // folders deep, 28 and 29 one deep.
    for (int r = 0; r < rounds; ++r) {
        for (const char* name : names) {
            body += "<DT><H3 ADD_DATE=\"1\">" + QByteArray(name) + "</H3>\n<DL><p>\n";
            for (int k = 0; k < 3; ++k, ++n)
                body += "<DT><A HREF=\"https://n" + QByteArray::number(n) +
                        ".example.jp/\">before " + QByteArray::number(n) + "</A>\n";
        }
        for (int level = 0; level < 6; ++level) {
            for (int k = 0; k < 2; ++k, ++n)
                body += "<DT><A HREF=\"https://n" + QByteArray::number(n) +
                        ".example.jp/\">after " + QByteArray::number(n) + "</A>\n";
            body += "</DL><p>\n";
        }
    }
    return bookmarkFile(body);
}

// Entries that are refused, long, repeated from far earlier in the file (the host in capitals)
// and in the list, in a fixed pattern over `count` entries in folders of 25, with what the
// preview is to count of them.
struct Mixed {
    QString text;
    // File name and encoding stay empty; lanesPlanWhatOneLaneFinds_data() fills them in before it
    // makes the summary sentence.
    messages::ImportTally tally;
    QList<QByteArray> inList; // addresses for the list to hold
};

// Keeps the expected counts while it writes each entry, so that they do not come from the code
// under test. With cakes every ninth entry gets an emoji in its name, which Shift-JIS cannot hold;
// a file meant for Shift-JIS has to be made without them.
Mixed mixedEntries(int count, bool cakes)
{
    Mixed out;
    QString body;
    for (int i = 0; i < count; ++i) {
        if (i % 25 == 0) {
            if (i > 0)
                body += QStringLiteral("</DL><p>\n");
            body += QStringLiteral("<DT><H3>フォルダ %1</H3>\n<DL><p>\n").arg(i / 25);
        }
        QString address = QStringLiteral("https://www.example.jp/page/%1").arg(i);
        const bool cake = cakes && i % 9 == 0;
        const int freshBefore = out.tally.fresh;
        // The last digit of i picks the kind: 1 a script, 2 no address, 3 a repeat, 4 an address
        // in the list, 5 a long one, the rest new. Of 400 entries 40 fall to each digit.
        switch (i % 10) {
        case 1:
            address = QStringLiteral("javascript:alert(%1)").arg(i);
            ++out.tally.notAnAddress;
            break;
        case 2:
            address.clear();
            ++out.tally.notAnAddress;
            break;
        case 3:
            // Entry 103 repeats entry 0, 113 repeats 10 and so on: i - 103 ends in 0, which is a
            // new address. Up to 93 there is nothing that far back and the entry is new itself.
            // Repeats go into the same count as addresses in the list.
            if (i >= 103) {
                address = QStringLiteral("https://WWW.EXAMPLE.JP/page/%1").arg(i - 103);
                ++out.tally.inList;
            } else {
                ++out.tally.fresh;
            }
            break;
        case 4:
            out.inList.append(address.toLatin1());
            ++out.tally.inList;
            break;
        case 5:
            // The 120 letters alone fill the address field, so the whole address is too long
            // whatever i is.
            address += QLatin1Char('/') + QString(120, u'x');
            ++out.tally.longAddress;
            break;
        default:
            ++out.tally.fresh;
            break;
        }
        // Under the default choices only new addresses that Shift-JIS holds are written.
        out.tally.written += out.tally.fresh > freshBefore && !cake;
        QString name = QStringLiteral("名前 %1 &amp; co").arg(i);
        if (cake) {
            name += QStringLiteral(" 🍰");
            // An emoji in the name of a refused or repeated entry counts here too: entry 81 is a
            // script and still adds one. Entry 9 is new and adds one here, but is not counted as
            // written.
            ++out.tally.unmappable;
        }
        // The three values go in with one arg() call, so a percent sign or place marker inside one
        // of them is not filled in by the next.
        body += QStringLiteral("<DT><A HREF=\"%1\"%2>%3</A>\n")
                    .arg(address,
                         i % 6 == 0 ? QStringLiteral(" TAGS=\"毎日,t%1\"").arg(i % 4) : QString(),
                         name);
    }
    body += QStringLiteral("</DL><p>\n");
    out.text = body;
    out.tally.total = count;
    return out;
}

// Every field of two plans, entry by entry, and what the preview and the slots make of them.
void comparePlans(const Plan& lanes, const Plan& one)
{
    // A failed QCOMPARE returns from this function alone. The number of entries is compared before
    // the loop, so at() is not asked for an entry the other plan lacks.
    QCOMPARE(lanes.encoding, one.encoding);
    QCOMPARE(lanes.folders, one.folders);
    QCOMPARE(lanes.folderPaths, one.folderPaths);
    QCOMPARE(lanes.tags, one.tags);
    QCOMPARE(lanes.entries.size(), one.entries.size());
    // Both plans are written with choices made from one of them. This works because the folder
    // lists were found equal above, so an index into them means the same folder in both plans.
    Choices all = defaultChoices(one, categories({{3, QStringLiteral("毎日")}}));
    all.includeInList = all.cutLongAddresses = all.acceptUnmappable = all.folderInComment = true;
    const Choices defaults = defaultChoices(one, categories({}));
    for (size_t i = 0; i < one.entries.size(); ++i) {
        const Entry a = at(lanes, i);
        const Entry b = at(one, i);
        QCOMPARE(a.address, b.address);
        QCOMPARE(a.name, b.name);
        QCOMPARE(a.rawAddress, b.rawAddress);
        QCOMPARE(a.rawName, b.rawName);
        QCOMPARE(a.folderPath, b.folderPath);
        QCOMPARE(a.sameAs, b.sameAs);
        QCOMPARE(a.tags, b.tags);
        QCOMPARE(a.state, b.state);
        QCOMPARE(a.nameCut, b.nameCut);
        QCOMPARE(a.unmappable, b.unmappable);
        QCOMPARE(a.folderUnmappable, b.folderUnmappable);
        QCOMPARE(a.longAddress, b.longAddress);
        QCOMPARE(stateText(a, all), stateText(b, all));
        QCOMPARE(folderPathText(lanes, a), folderPathText(one, b));
    }
    QCOMPARE(messages::importSummary(tally(lanes, defaults)),
             messages::importSummary(tally(one, defaults)));
    QCOMPARE(buildSlots(lanes, all), buildSlots(one, all));
    QCOMPARE(buildSlots(lanes, defaults), buildSlots(one, defaults));
}

} // namespace

// The usual path through a test is that of an import: readPlan() or planFromBytes() makes a Plan,
// defaultChoices() the Choices for it, then stateText(), tally() and buildSlots() tell what would
// be written and write() puts it in the data file. The batch tests call writeSlots() directly. A
// function ending in _data gives the rows for the test of the same name. Tests in which the disk
// fills do that part in a child process.
class TestBookmarkImport : public QObject {
    Q_OBJECT

private slots:
    void importsFile_data();
    void importsFile();
    void previewAccountsForEveryEntry();
    void judgesAddressesAsBrowsersRead_data();
    void judgesAddressesAsBrowsersRead();
    void folderPathInCommentCountsWhatCannotBeHeld_data();
    void folderPathInCommentCountsWhatCannotBeHeld();
    void piecesGiveTheSameResult_data();
    void piecesGiveTheSameResult();
    void decodesCharacterSets_data();
    void decodesCharacterSets();
    void partsGiveTheWholeResult_data();
    void partsGiveTheWholeResult();
    void lanesHandOnWhatOneLaneGives_data();
    void lanesHandOnWhatOneLaneGives();
    void lanesPlanWhatOneLaneFinds_data();
    void lanesPlanWhatOneLaneFinds();
    void entriesKeptInATemporaryFile();
    void entriesThatCannotBeKept_data();
    void entriesThatCannotBeKept();
    void entriesNotReadBackAreWrittenDeleted();
    void cancelledReadLeavesThePlan();
    void listReplacedSinceOpenIsRefused();
    void refusesWhatIsNoBookmarkFile_data();
    void refusesWhatIsNoBookmarkFile();
    void duplicatesAgainstTheList();
    void batchFillsDeletedSlotsThenTheEnd_data();
    void batchFillsDeletedSlotsThenTheEnd();
    void batchFailureLeavesTheFileAsItWas_data();
    void batchFailureLeavesTheFileAsItWas();
    void batchRefusedOnReadOnlyFile();
    void largeBatchAcrossBlocks();
    void batchTakesTheDaysBackupFirst();
    void roundTripOfOwnExport_data();
    void roundTripOfOwnExport();
    void roundTripOfGroupedExport();
};

// Each file into an empty data file, with the default choices and with every choice taken.
void TestBookmarkImport::importsFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("options");
    QTest::addColumn<QByteArray>("expected");

    // Category 3 is "趣味" (a folder), 5 "ニュース" (a tag), 9 "料理", 11 "毎日" (a tag).
    const QByteArray news = slotOf(flagsWith({5, 11}), "https://news.example.jp/",
                                   sjis(QStringLiteral("毎日のニュース")));
    const QByteArray search =
        slotOf(flagsWith({}), "https://example.jp/%E6%A4%9C%E7%B4%A2?q=%E6%9D%B1%E4%BA%AC&lang=ja",
               sjis(QStringLiteral("東京で検索 <テスト>")));
    const QByteArray chiho =
        slotOf(flagsWith({}), "https://chiho.example.jp/", sjis(QStringLiteral("ﾁﾎｳｼ　(半角ｶﾅ)")));
    const QByteArray quote = slotOf(flagsWith({}), "https://www.example.com/a?x=1&y=2#frag",
                                    sjis(QStringLiteral("\"引用\" & '単引用'")));
    // Its name holds characters code page 932 lacks, so it is missing from the row with the
    // defaults and appears in the one with every choice taken.
    const QByteArray cafe = slotOf(flagsWith({3}), "https://cafe.example.fr/menu",
                                   sjis(QStringLiteral("Caf? ? ケーキ")));
    const QByteArray place = slotOf(flagsWith({3}), "place:sort=8&maxResults=10",
                                    sjis(QStringLiteral("よく見るページ")));
    const QByteArray longName =
        slotOf(flagsWith({3}), "https://long.example.jp/", sjis(firefoxLongName.left(60)));
    // An entry without a title is imported with an empty name and not dropped.
    const QByteArray noTitle = slotOf(flagsWith({3}), "https://notitle.example.jp/", "");
    const QByteArray toolbar = slotOf(flagsWith({}), "https://toolbar.example.jp/",
                                      sjis(QStringLiteral("ツールバーの項目")));
    const QByteArray other =
        slotOf(flagsWith({}), "https://other.example.jp/%EF%BD%9E%E3%83%81%E3%83%AB%E3%83%80/",
               sjis(QStringLiteral("～－∥ 機種依存①")));
    QTest::newRow("Firefox, defaults")
        << dataPath("firefox-export.html") << int(Defaults)
        << news + search + chiho + quote + place + longName + noTitle + toolbar + other;

    // Every choice: "?" accepted, folder paths in COMMENT; "Bookmarks Toolbar" mapped to 24.
    const auto withComment = [](QByteArray slot, const QString& path) {
        // Replaces the last 120 bytes of the slot, the comment field, and leaves the 264 before
        // it.
        return slot.left(264) + fixture::padded(sjis(path), 120);
    };
    QByteArray toolbarAll = withComment(toolbar, QStringLiteral("Bookmarks Toolbar"));
    // Offset 23 is category 24, which importsFile() gives to the toolbar folder when every choice
    // is taken.
    toolbarAll[23] = '@';
    // The order is that of the file. quote has no comment because it lies in no folder, and cafe
    // is now among the slots with its question marks.
    QTest::newRow("Firefox, every choice")
        << dataPath("firefox-export.html") << int(All)
        << withComment(news, QStringLiteral("ニュース＆新聞")) +
               withComment(search, QStringLiteral("ニュース＆新聞")) +
               withComment(chiho, QStringLiteral("ニュース＆新聞/地方紙")) + quote +
               withComment(cafe, QStringLiteral("趣味")) +
               withComment(place, QStringLiteral("趣味")) +
               withComment(longName, QStringLiteral("趣味")) +
               withComment(noTitle, QStringLiteral("趣味")) + toolbarAll +
               withComment(other, QStringLiteral("Other Bookmarks"));

    const QByteArray example =
        slotOf(flagsWith({}), "https://www.example.org/", "Example & Co's page");
    const QByteArray kyoto = slotOf(flagsWith({}), "https://kyoto.example.jp/temples",
                                    sjis(QStringLiteral("京都のお寺 \"案内\"")));
    const QByteArray washoku =
        slotOf(flagsWith({9}), "https://recipe.example.jp/%E5%92%8C%E9%A3%9F",
               sjis(QStringLiteral("和食 <基本>")));
    // Three of the eight entries: the others are too long, repeated, a script, without an address
    // or hold an emoji.
    QTest::newRow("Chromium, defaults")
        << dataPath("chromium-export.html") << int(Defaults) << example + kyoto + washoku;

    // Every choice: the long address cut, the repeated address written, the emoji as "?",
    // "Bookmarks bar" mapped to 24.
    const QString bar = QStringLiteral("Bookmarks bar");
    // Takes the slot by value, so example and the others stay as they were for the next use.
    // Category 24 is expected for folders below the bar too, as for kyoto two folders deeper: a
    // category given to a folder covers what lies inside it.
    const auto inBar = [&](QByteArray slot, const QString& path) {
        slot[23] = '@';
        return withComment(slot, path);
    };
    // Six of eight entries; the script and the one without an address are refused whatever is
    // chosen. The repeated address is stored as this entry spells it, with its capitals and
    // without the slash.
    QTest::newRow("Chromium, every choice")
        << dataPath("chromium-export.html") << int(All)
        << inBar(example, bar) + inBar(kyoto, QStringLiteral("Bookmarks bar/旅行/京都")) +
               inBar(slotOf(flagsWith({}), chromiumLong.toLatin1().left(120),
                            sjis(QStringLiteral("長いアドレスの旅行記"))),
                     QStringLiteral("Bookmarks bar/旅行")) +
               inBar(slotOf(flagsWith({}), "https://WWW.Example.org", "Example again"), bar) +
               withComment(slotOf(flagsWith({9}), "https://recipe.example.jp/curry",
                                  sjis(QStringLiteral("カレー ? レシピ"))),
                           QStringLiteral("料理")) +
               withComment(washoku, QStringLiteral("料理"));

    // Shift_JIS with no charset line, lower-case and unquoted markup, CR LF lines, a named
    // entity, white space around an address; tags map too.
    const QByteArray shop =
        slotOf(flagsWith({11}), "https://shop.example.jp/", sjis(QStringLiteral("お店 … 一覧")));
    const QByteArray music = slotOf(flagsWith({}), "https://music.example.jp/?a=1&b=2",
                                    sjis(QStringLiteral("音楽　ﾁｬﾝﾈﾙ")));
    const QByteArray radio =
        slotOf(flagsWith({}), "https://radio.example.jp/", sjis(QStringLiteral("ラジオ")));
    const QByteArray plain = slotOf(flagsWith({}), "https://plain.example.com/", "Plain & simple");
    QTest::newRow("other browser, Shift_JIS, defaults")
        << dataPath("other-browser-sjis.html") << int(Defaults) << shop + music + radio + plain;
}

void TestBookmarkImport::importsFile()
{
    QFETCH(QString, file);
    QFETCH(int, options);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    RunState run;
    DataFile& data = run.data_handle;
    QCOMPARE(data.open(path, nullptr), DataFile::OpenResult::Opened);
    openSafetyNet(run, nullptr);

    PlanRead planRead = readPlan(file, data);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    // The spaces around the name of category 5 are part of the test: the tag without them must
    // still be matched, as the flags of the first Firefox slot show.
    Choices choices = defaultChoices(plan, categories({{3, QStringLiteral("趣味")},
                                                       {5, QStringLiteral(" ニュース ")},
                                                       {9, QStringLiteral("料理")},
                                                       {11, QStringLiteral("毎日")}}));
    if (options == All) {
        choices.includeInList = true;
        choices.cutLongAddresses = true;
        choices.acceptUnmappable = true;
        choices.folderInComment = true;
        // The same loop serves the different files: a folder the file lacks is passed over, as
        // indexOf() would give -1 for it, which is no folder's place in the list.
        for (const QString& name :
             {QStringLiteral("Bookmarks Toolbar"), QStringLiteral("Bookmarks bar")}) {
            if (plan.folders.contains(name))
                choices.folderCategory[plan.folders.indexOf(name)] = 24;
        }
    }
    const Written result = write(run, plan, choices);
    QVERIFY2(!result.error, qPrintable(whyNot(result.error)));
    const int written = result.count;
    // expected holds whole slots, so its size tells how many entries must be written: 3456 bytes
    // for 9.
    QCOMPARE(written, int(expected.size() / 384));
    // Slots are numbered from 1 and the file was empty, so the first one added is slot 1.
    QCOMPARE(result.placed.firstAdded, 1);
    QCOMPARE(result.notReadBack, 0);
    QCOMPARE(data.slotCount(), written);
    data.close();
    const QByteArray stored = fileBytes(path);
    // Slot by slot first, so that a failure points at one entry; the comparison of everything
    // afterwards also catches bytes too many at the end.
    for (int i = 0; i < written; ++i)
        QCOMPARE(stored.mid(i * 384, 384), expected.mid(i * 384, 384));
    QCOMPARE(stored, expected);
}

// Every entry of the file is in the plan, with what happens to it.
void TestBookmarkImport::previewAccountsForEveryEntry()
{
    // A DataFile that was not opened stands for an empty list, so no entry can come out as already
    // in it.
    DataFile none;
    PlanRead planRead = readPlan(dataPath("chromium-export.html"), none);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    QCOMPARE(plan.encoding, QStringLiteral("UTF-8"));
    QCOMPARE(int(plan.entries.size()), 8);
    const Choices choices = defaultChoices(plan, categories({}));
    QStringList states;
    for (const Entry& e : allEntries(plan))
        states.append(stateText(e, choices));
    QCOMPARE(states, QStringList({
                         QStringLiteral("NEW: WRITTEN"),
                         QStringLiteral("NEW: WRITTEN"),
                         QStringLiteral("ADDRESS LONGER THAN 120 BYTES: SKIPPED"),
                         QStringLiteral("ALREADY EARLIER IN THIS FILE: SKIPPED"),
                         QStringLiteral("javascript: RUNS A SCRIPT, NOT AN ADDRESS: SKIPPED"),
                         QStringLiteral("NEW, CHARACTERS SHIFT-JIS CANNOT HOLD: SKIPPED"),
                         QStringLiteral("NO ADDRESS: SKIPPED"),
                         QStringLiteral("NEW: WRITTEN"),
                     }));
    // The original text is kept where the stored one differs.
    QCOMPARE(at(plan, 5).rawName, QStringLiteral("カレー 🍛 レシピ"));
    // Each folder name is listed once, in the order the file brings them, without the folder above
    // it; the full path is put together by folderPathText().
    QCOMPARE(plan.folders, QStringList({QStringLiteral("Bookmarks bar"), QStringLiteral("旅行"),
                                        QStringLiteral("京都"), QStringLiteral("料理")}));
    QCOMPARE(folderPathText(plan, at(plan, 1)), QStringLiteral("Bookmarks bar/旅行/京都"));
    // Entries 0, 1 and 7 of the states above.
    QCOMPARE(writtenCount(plan, choices), 3);
}

// An address is judged as a browser reads it: tabs and line breaks anywhere and controls at either
// end do not hide a scheme that runs or embeds content, and no control character is stored.
void TestBookmarkImport::judgesAddressesAsBrowsersRead_data()
{
    QTest::addColumn<QByteArray>("href"); // as written in the file
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("stored"); // the slot's address; empty when skipped

    const QString script = QStringLiteral("javascript: RUNS A SCRIPT, NOT AN ADDRESS: SKIPPED");
    // The state names the scheme found once the tab is gone, not the text as written, which is how
    // the row shows that the address was judged after cleaning.
    QTest::newRow("tab inside javascript:")
        << QByteArray("java&#x09;script:alert(3)") << script << QByteArray();
    QTest::newRow("raw tab inside javascript:")
        << QByteArray("java\tscript:alert(3)") << script << QByteArray();
    QTest::newRow("line feed and carriage return")
        << QByteArray("ja&#x0A;va&#x0D;script:alert(1)") << script << QByteArray();
    QTest::newRow("controls in front")
        << QByteArray("&#x01;&#x1F; JavaScript:alert(1)") << script << QByteArray();
    QTest::newRow("vbscript:") << QByteArray("VBScript:MsgBox(1)")
                               << QStringLiteral("vbscript: RUNS A SCRIPT, NOT AN ADDRESS: SKIPPED")
                               << QByteArray();
    const QString embeds = QStringLiteral("data: EMBEDS CONTENT, NOT AN ADDRESS: SKIPPED");
    QTest::newRow("data:") << QByteArray("data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;")
                           << embeds << QByteArray();
    QTest::newRow("tab inside data:")
        << QByteArray("da&#x09;ta:text/html,x") << embeds << QByteArray();
    QTest::newRow("only controls") << QByteArray("&#x09;&#x0C;&#x0B; ")
                                   << QStringLiteral("NO ADDRESS: SKIPPED") << QByteArray();
    // Tabs, line feeds and carriage returns are dropped, while other control characters, as in the
    // next row, are kept as a percent sign and two hex digits: 0x7F becomes %7F.
    QTest::newRow("tab and line feed taken out of a web address")
        << QByteArray("https://ex&#x09;ample.jp/a&#x0A;b") << QStringLiteral("NEW: WRITTEN")
        << QByteArray("https://example.jp/ab");
    QTest::newRow("other controls written as %XX")
        << QByteArray("https://example.jp/a&#x01;b&#x7F;c") << QStringLiteral("NEW: WRITTEN")
        << QByteArray("https://example.jp/a%01b%7Fc");
    QTest::newRow("place: kept") << QByteArray("place:sort=8&amp;maxResults=10")
                                 << QStringLiteral(
                                        "NEW, place: KEPT, OPEN SITE DOES NOT OPEN IT: WRITTEN")
                                 << QByteArray("place:sort=8&maxResults=10");
    // The state gives the scheme in small letters, the slot keeps the address as it was written.
    QTest::newRow("about: kept") << QByteArray("About:blank")
                                 << QStringLiteral("NEW, about: KEPT, OPEN SITE DOES NOT OPEN IT: "
                                                   "WRITTEN")
                                 << QByteArray("About:blank");
    // What stands before the colon looks like a scheme but is a host with its port, so the entry
    // is neither refused nor marked the way place: and about: are.
    QTest::newRow("host and port, no scheme")
        << QByteArray("localhost:8080/x") << QStringLiteral("NEW: WRITTEN")
        << QByteArray("localhost:8080/x");
}

void TestBookmarkImport::judgesAddressesAsBrowsersRead()
{
    QFETCH(QByteArray, href);
    QFETCH(QString, state);
    QFETCH(QByteArray, stored);
    // href goes into the markup unchanged, so the rows write character references as a file would
    // and must not contain a double quote.
    const QByteArray file = bookmarkFile("<DT><A HREF=\"" + href + "\">Site</A>\n");
    DataFile none;
    PlanRead planRead = planFromBytes(file, none);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    QCOMPARE(int(plan.entries.size()), 1);
    const Choices choices = defaultChoices(plan, categories({}));
    QCOMPARE(stateText(at(plan, 0), choices), state);
    const messages::ImportTally t = tally(plan, choices);
    QCOMPARE(t.written, stored.isEmpty() ? 0 : 1);
    // Both endings match: NOT AN ADDRESS for schemes that run or embed content and NO ADDRESS for
    // empty ones. The tally counts the two kinds together.
    QCOMPARE(t.notAnAddress, state.contains(QLatin1String("ADDRESS: SKIPPED")) ? 1 : 0);
    QCOMPARE(buildSlots(plan, choices),
             stored.isEmpty() ? QByteArray() : slotOf(flagsWith({}), stored, "Site"));
}

// FOLDER PATH INTO COMMENT: a folder name with characters code page 932 cannot hold makes its
// entries skipped and counted like such a name or address, or written with "?" only when WRITE
// "?" is ticked.
void TestBookmarkImport::folderPathInCommentCountsWhatCannotBeHeld_data()
{
    QTest::addColumn<bool>("folderInComment");
    QTest::addColumn<bool>("acceptUnmappable");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<int>("unmappable");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray a = slotOf(flagsWith({}), "https://a.example.jp/", "A");
    const QByteArray b = slotOf(flagsWith({}), "https://b.example.jp/", "B");
    const QByteArray c = slotOf(flagsWith({}), "https://c.example.jp/", "C");
    const QString written = QStringLiteral("NEW: WRITTEN");
    const QString lost =
        QStringLiteral("NEW, CHARACTERS SHIFT-JIS CANNOT HOLD IN THE FOLDER PATH: SKIPPED");
    // The emoji in a folder name does no harm while the path is not written, so nothing is counted
    // as unmappable.
    QTest::newRow("folder path not chosen")
        << false << false << QStringList{written, written, written} << 0 << a + b + c;
    // B's own folder name can be held, but its path begins with the emoji folder, so B is skipped
    // together with A and the count is 2.
    QTest::newRow("folder path, no ?")
        << true << false << QStringList{lost, lost, written} << 2
        << slotOf(flagsWith({}), "https://c.example.jp/", "C", sjis(QStringLiteral("旅行")));
    // Accepting question marks changes what is written, not the count: 2 entries are still told as
    // unmappable.
    QTest::newRow("folder path with ?")
        << true << true
        << QStringList{QStringLiteral(
                           "NEW, CHARACTERS SHIFT-JIS CANNOT HOLD IN THE FOLDER PATH: WRITTEN"),
                       QStringLiteral(
                           "NEW, CHARACTERS SHIFT-JIS CANNOT HOLD IN THE FOLDER PATH: WRITTEN"),
                       written}
        << 2
        << slotOf(flagsWith({}), "https://a.example.jp/", "A", sjis(QStringLiteral("絵文字?"))) +
               slotOf(flagsWith({}), "https://b.example.jp/", "B",
                      sjis(QStringLiteral("絵文字?/中"))) +
               slotOf(flagsWith({}), "https://c.example.jp/", "C", sjis(QStringLiteral("旅行")));
}

void TestBookmarkImport::folderPathInCommentCountsWhatCannotBeHeld()
{
    QFETCH(bool, folderInComment);
    QFETCH(bool, acceptUnmappable);
    QFETCH(QStringList, states);
    QFETCH(int, unmappable);
    QFETCH(QByteArray, expected);
    // A in a folder named with an emoji, B in a plain folder inside it, C in another folder.
    const QByteArray file =
        bookmarkFile(QStringLiteral("<DT><H3>絵文字😀</H3>\n<DL><p>\n"
                                    "<DT><A HREF=\"https://a.example.jp/\">A</A>\n"
                                    "<DT><H3>中</H3>\n<DL><p>\n"
                                    "<DT><A HREF=\"https://b.example.jp/\">B</A>\n"
                                    "</DL><p>\n</DL><p>\n"
                                    "<DT><H3>旅行</H3>\n<DL><p>\n"
                                    "<DT><A HREF=\"https://c.example.jp/\">C</A>\n"
                                    "</DL><p>\n")
                         .toUtf8());
    DataFile none;
    PlanRead planRead = planFromBytes(file, none);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    Choices choices = defaultChoices(plan, categories({}));
    choices.folderInComment = folderInComment;
    choices.acceptUnmappable = acceptUnmappable;
    QStringList got;
    for (const Entry& e : allEntries(plan))
        got.append(stateText(e, choices));
    QCOMPARE(got, states);
    const messages::ImportTally t = tally(plan, choices);
    QCOMPARE(t.unmappable, unmappable);
    QCOMPARE(t.written, int(expected.size() / 384));
    if (unmappable > 0)
        QVERIFY(messages::importSummary(t).contains(
            QStringLiteral("%1 with characters Shift-JIS cannot hold").arg(unmappable)));
    QCOMPARE(buildSlots(plan, choices), expected);
}

// A large file is parsed in pieces; tiny pieces (cut in front of nearly every entry) give
// exactly what the whole file gives.
void TestBookmarkImport::piecesGiveTheSameResult_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("piece");
    for (const char* f :
         {"firefox-export.html", "chromium-export.html", "other-browser-sjis.html"}) {
        for (int piece : {1, 40, 300}) {
            QTest::addRow("%s, %d bytes", f, piece) << dataPath(f) << piece;
        }
    }
}

void TestBookmarkImport::piecesGiveTheSameResult()
{
    QFETCH(QString, file);
    QFETCH(int, piece);
    DataFile none;
    PlanRead wholeRead = readPlan(file, none);
    QVERIFY2(!wholeRead.error, qPrintable(whyNot(wholeRead.error)));
    // The third argument is the size of a piece in bytes; the read before it leaves that at its
    // default.
    PlanRead piecesRead = readPlan(file, none, piece);
    QVERIFY2(!piecesRead.error, qPrintable(whyNot(piecesRead.error)));
    const Plan& whole = wholeRead.plan;
    const Plan& pieces = piecesRead.plan;
    QCOMPARE(pieces.entries.size(), whole.entries.size());
    QCOMPARE(pieces.folders, whole.folders);
    for (size_t i = 0; i < whole.entries.size(); ++i) {
        QCOMPARE(at(pieces, i).address, at(whole, i).address);
        QCOMPARE(at(pieces, i).name, at(whole, i).name);
        QCOMPARE(folderPathText(pieces, at(pieces, i)), folderPathText(whole, at(whole, i)));
    }
    const Choices choices = defaultChoices(whole, categories({}));
    QCOMPARE(buildSlots(pieces, choices), buildSlots(whole, choices));
}

void TestBookmarkImport::decodesCharacterSets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");

    const QString body = QStringLiteral("<DL><p><DT><A HREF=\"https://a.example.jp/\">日本語の名前 "
                                        "～</A></DL>");
    const QByteArray utf8 = body.toUtf8();
    QTest::newRow("UTF-8 byte order mark") << "\xEF\xBB\xBF" + utf8 << QStringLiteral("UTF-8");
    QByteArray utf16("\xFF\xFE");
    // The characters are copied in the machine's own byte order, so this row is UTF-16LE on
    // little-endian machines.
    utf16.append(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
    QTest::newRow("UTF-16LE byte order mark") << utf16 << QStringLiteral("UTF-16LE");
    QTest::newRow("no charset, UTF-8") << utf8 << QStringLiteral("UTF-8");
    // The same text as in the row before, again without a charset line. What tells them apart is
    // the bytes: these are not valid UTF-8, so code page 932 is taken.
    QTest::newRow("no charset, code page 932") << sjis(body) << QStringLiteral("Shift_JIS");
    QTest::newRow("META Shift_JIS")
        << "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">" +
               sjis(body)
        << QStringLiteral("Shift_JIS");
    // The charset name is matched without regard to case, and this name is reported as Shift_JIS.
    QTest::newRow("meta charset windows-31j")
        << "<meta charset='Windows-31J'>" + sjis(body) << QStringLiteral("Shift_JIS");
    QTest::newRow("META UTF-8")
        << "<meta http-equiv=content-type content=\"text/html;charset=utf-8\">" + utf8
        << QStringLiteral("UTF-8");
    // The page is given as EUC-JP bytes: 0xA1 0xC1 at the end of the name is the wave dash,
    // expected as 0x81 0x60 in the slot.
    QTest::newRow("META EUC-JP")
        << "<meta charset=\"EUC-JP\">" +
               QByteArray("<DL><p><DT><A HREF=\"https://a.example.jp/\">"
                          "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xCC\xBE\xC1\xB0 \xA1\xC1</A></DL>")
        << QStringLiteral("euc-jp");
}

void TestBookmarkImport::decodesCharacterSets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    DataFile none;
    PlanRead planRead = planFromBytes(bytes, none);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    QCOMPARE(plan.encoding, encoding);
    QCOMPARE(int(plan.entries.size()), 1);
    QCOMPARE(at(plan, 0).address, QByteArray("https://a.example.jp/"));
    // "日本語の名前 ～" in code page 932, the wave dash as Windows writes it.
    QCOMPARE(at(plan, 0).name,
             QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x96\xbc\x91\x4f \x81\x60"));
    // The right bytes are not enough: an entry marked as losing characters would be skipped under
    // the default choices.
    QVERIFY(!at(plan, 0).unmappable);
}

// The file read a part at a time, whatever the parts: the same character set, the same UTF-8 and
// the same links as the whole file read at once.
void TestBookmarkImport::partsGiveTheWholeResult_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Three links count: a, b and c. The comment, the TITLE and the script hold markup that looks
    // like entries, and the address of b has a DT tag inside quotes, so a cut or a parse that went
    // by such text would give other links than these.
    const QString body = QStringLiteral(
        "<!-- <DT><A HREF=\"https://comment.example/\">no</A> --><TITLE><DT>t</TITLE>"
        "<DL><p><DT><H3>旅行 🍣</H3><DL><p><DT><A HREF=\"https://a.example.jp/\" TAGS=\"x, y\">"
        "日本語の名前 ～ 🍰</A><script>var s = '<DT><A HREF=\"https://script.example/\">';"
        "</script><DT><A HREF='https://b.example.jp/?q=\"<DT>\"'>B</A></DL><p>"
        "<DT><A HREF=\"https://c.example.jp/\">C &amp; D</A></DL>");
    QTest::newRow("UTF-8") << body.toUtf8();
    QTest::newRow("UTF-8 byte order mark") << "\xEF\xBB\xBF" + body.toUtf8();
    QByteArray le("\xFF\xFE");
    le.append(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
    QTest::newRow("UTF-16LE, pairs of surrogates") << le;
    QByteArray be("\xFE\xFF");
    // High byte first, built by hand so that the order does not depend on the machine.
    for (QChar c : body)
        be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    QTest::newRow("UTF-16BE") << be;
    // 0x82 is a lead byte whose trail byte does not follow, 0xFF is no trail byte, and 0x83 ends
    // the file with half a pair. The result must be the same whether or not a part ends inside one
    // of these.
    QTest::newRow("code page 932, broken pairs") << sjis(body) + "\x82<DT>\x81\xFF<DT>\x83";
    // A byte below 0x40 is never the second of a pair in code page 932, so it shows where a
    // character starts. Here 80000 bytes go by without one, and the last 0x82 is half a pair.
    QTest::newRow("code page 932 without a byte below 0x40")
        << "<DL><p><DT><A HREF=x>" + sjis(QStringLiteral("あ")).repeated(40000) + "\x82";
    // The text is valid UTF-8 up to its last two bytes, the start of a three-byte character. The
    // character set can be settled only once the end has been seen.
    QTest::newRow("broken UTF-8, so code page 932") << body.toUtf8() + "\xE3\x81";
    QTest::newRow("declared UTF-8, broken")
        << "<meta charset=utf-8>" + body.toUtf8() + "\xE3\x81<DT>\xF0\x9F";
    QTest::newRow("declared EUC-JP")
        << QByteArray("<meta charset=\"EUC-JP\"><DL><p><DT><A HREF=\"https://a.example.jp/\">"
                      "\xC6\xFC\xCB\xDC\xB8\xEC</A></DL>");
    for (const char* f :
         {"firefox-export.html", "chromium-export.html", "other-browser-sjis.html"}) {
        QFile file(dataPath(f));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(f) << file.readAll();
    }
}

void TestBookmarkImport::partsGiveTheWholeResult()
{
    QFETCH(QByteArray, bytes);
    DecodedText whole;
    StoreError error;
    QVERIFY2(decode(bytes, &whole, &error), qPrintable(messages::text(error)));
    // Flattens each link to four strings, since lists of strings can be compared by QCOMPARE. The
    // list must outlive the handler, which keeps just a pointer to it.
    const auto linksOf = [](QList<QStringList>* out) {
        return [out](Link&& link) {
            out->append(QStringList{link.address, link.title, link.folders.join(u'/'),
                                    link.tags.join(u',')});
        };
    };
    constexpr int PieceBytes = 40;
    QList<QStringList> wholeLinks;
    QVERIFY(parse(whole.utf8, linksOf(&wholeLinks), &error, PieceBytes));
    // Two empty lists would be equal too and prove nothing.
    QVERIFY(!wholeLinks.isEmpty());

    // Parts of 1, 2, 3 and 5 bytes split characters, byte order marks, charset names and tags;
    // 100000 takes the texts built above in one go.
    for (int part : {1, 2, 3, 5, 64, 100000}) {
        // Two passes over the same bytes: the character set is settled from the whole file first,
        // then a decoder made for it starts again at the beginning and feeds the parser as it
        // goes.
        Sniffer sniffer;
        for (qsizetype at = 0; at < bytes.size(); at += part)
            sniffer.feed(bytes.constData() + at, qMin<qsizetype>(part, bytes.size() - at));
        DecodedText charset;
        QVERIFY(sniffer.finish(&charset, &error));
        QCOMPARE(charset.encoding, whole.encoding);

        TextDecoder decoder(charset.encoding);
        QByteArray utf8;
        QList<QStringList> links;
        PieceParser parser(linksOf(&links), PieceBytes);
        for (qsizetype at = 0; at < bytes.size(); at += part) {
            QByteArray out;
            decoder.feed(bytes.constData() + at, qMin<qsizetype>(part, bytes.size() - at), &out);
            utf8 += out;
            QVERIFY(parser.feed(out.constData(), out.size(), &error));
        }
        QByteArray out;
        // Hands out what the decoder kept back, such as half a character at the end of the file.
        // It must reach the parser before the parser is finished.
        decoder.finish(&out);
        utf8 += out;
        QVERIFY(parser.feed(out.constData(), out.size(), &error));
        QVERIFY(parser.finish(&error));
        QCOMPARE(utf8, whole.utf8);
        QCOMPARE(links, wholeLinks);
    }
}

// The pieces parsed on four lanes: the links handed on, in order, and the error are those one
// lane gives, whatever the parts the text comes in. A browser's nesting is read right from the
// tags at every cut; a folder the tags name wrongly (its <DL> inside a <DIV>, so the <H3> names
// none) makes the pieces after it be parsed again.
void TestBookmarkImport::lanesHandOnWhatOneLaneGives_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("parsedAgain");
    QTest::addColumn<int>("links");
    const QByteArray nested = nestedFolders(4);
    const QByteArray divided = bookmarkFile(
        "<DT><H3>Named</H3><DIV><DL><p><DT><A HREF=\"https://in.example/1\">1</A>\n"
        "<DT><A HREF=\"https://in.example/2\">2</A>\n<DT><A HREF=\"https://in.example/3\">3</A>\n"
        "</DL></DIV>\n<DT><A HREF=\"https://out.example/\">out</A>\n");
    // The first two entries are sound, yet the expected result is a failure: tags nested one
    // deeper than MaxDepth stand before the third.
    QByteArray deep = bookmarkFile("<DT><A HREF=\"https://a.example/\">a</A>\n"
                                   "<DT><A HREF=\"https://b.example/\">b</A>\n");
    deep += QByteArray("<div>").repeated(MaxDepth + 1) + "<DT><A HREF=\"https://c.example/\">c</A>";
    for (int piece : {1, 97, 4096}) {
        QTest::addRow("nested folders, pieces of %d", piece) << nested << piece << false << 120;
        // With 4096 bytes a piece the whole text fits in one, so there is no later piece to parse
        // again.
        QTest::addRow("a folder in a DIV, pieces of %d", piece)
            << divided << piece << (piece < 100) << 4;
        // Zero links stands for a text that must be refused, not for an empty result.
        QTest::addRow("nested too deep, pieces of %d", piece) << deep << piece << false << 0;
    }
    // The parser hands on scripts, empty, long and repeated addresses alike; judging them is left
    // to the plan. So all 300 come out.
    QTest::addRow("the bytes of a file mixed")
        << mixedEntries(300, true).text.toUtf8() << 200 << false << 300;
}

void TestBookmarkImport::lanesHandOnWhatOneLaneGives()
{
    QFETCH(QByteArray, text);
    QFETCH(int, piece);
    QFETCH(bool, parsedAgain);
    QFETCH(int, links);
    struct Run {
        QList<QStringList> links;
        bool ok = false;
        StoreError::Kind error = StoreError::Kind::None;
        int parsedAgain = 0;
    };
    const auto run = [&](int lanes, int part) {
        Run out;
        // The first function receives the links, the last one prepares each link before that.
        // any_cast throws if a link arrives without its prepared text, so a step left out on some
        // lane cannot go unseen.
        PieceParser parser(
            [&out](Link&& link) {
                out.links.append(QStringList{link.address, link.title, link.folders.join(u'/'),
                                             link.tags.join(u','),
                                             std::any_cast<QString>(link.prepared)});
            },
            piece, lanes, [](Link& link) { link.prepared = link.address + link.title; });
        StoreError error;
        out.ok = true;
        // Stops at the first failed part; finish() below is then not called, and the error of that
        // part is the one compared.
        for (qsizetype at = 0; out.ok && at < text.size(); at += part)
            out.ok =
                parser.feed(text.constData() + at, qMin<qsizetype>(part, text.size() - at), &error);
        out.ok = out.ok && parser.finish(&error);
        out.error = out.ok ? StoreError::Kind::None : error.kind;
        out.parsedAgain = parser.piecesParsedAgain();
        return out;
    };
    // The reference: one lane, the whole text in a single part.
    const Run one = run(1, 1 << 20);
    QCOMPARE(one.parsedAgain, 0);
    if (links > 0) {
        QVERIFY(one.ok);
        QCOMPARE(one.links.size(), links);
        // One lane's pieces give what the text parsed whole gives.
        QList<QStringList> whole;
        StoreError error;
        QVERIFY(parse(
            text,
            [&whole](Link&& link) {
                whole.append(QStringList{link.address, link.title, link.folders.join(u'/'),
                                         link.tags.join(u','), link.address + link.title});
            },
            &error, qsizetype(1) << 30));
        QCOMPARE(one.links, whole);
        if (QByteArray(QTest::currentDataTag()).startsWith("nested")) {
            // Entry 17 is the last one written while the folders open, six deep; 47 is the same
            // place in the second round, 17 + 30. Entries 26 and 28 stand after inner folders have
            // closed, and so show that the path shrinks again.
            QCOMPARE(one.links[17][2], QStringLiteral("Level & one/Bold two/spaced  three/"
                                                      "日本語の四/<five>/六 🍰"));
            QCOMPARE(one.links[47][2], one.links[17][2]);
            QCOMPARE(one.links[26][2], QStringLiteral("Level & one/Bold two"));
            QCOMPARE(one.links[28][2], QStringLiteral("Level & one"));
        }
    } else {
        QVERIFY(!one.ok);
        QCOMPARE(one.error, StoreError::Kind::BookmarkTooDeep);
    }
    // A part of 7 bytes ends inside tags and characters, while the larger one brings the whole
    // text at once.
    for (int part : {7, 1 << 20}) {
        const Run four = run(4, part);
        QCOMPARE(four.ok, one.ok);
        QCOMPARE(four.error, one.error);
        QCOMPARE(four.links, one.links);
        // Just the fact of parsing again is compared, not the number of pieces, which the rows do
        // not give.
        QCOMPARE(four.parsedAgain > 0, parsedAgain);
    }
}

// A file planned on four lanes is planned as on one: every entry, its state (refused, long,
// repeated from another piece, in the list), its folder path, its tags, what the preview says of
// it and the slots written, in UTF-8 and in Shift-JIS, in pieces of every size.
void TestBookmarkImport::lanesPlanWhatOneLaneFinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QString>("summary");
    const Mixed mixed = mixedEntries(400, true);
    // Without emojis, because this text is turned into Shift-JIS, which would have lost them
    // before the import could count them.
    const Mixed plain = mixedEntries(400, false);
    const QByteArray sjisFile =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n" +
        sjis(plain.text) + "</DL><p>\n";
    const auto summary = [](messages::ImportTally t, const char* encoding) {
        // The tally is taken by value, so each row gets its own copy with file name and encoding
        // filled in. The name must be the one the test gives its file.
        t.file = QStringLiteral("mixed.html");
        t.encoding = QLatin1String(encoding);
        return messages::importSummary(t);
    };
    for (int piece : {1, 97, 4096}) {
        QTest::addRow("UTF-8, pieces of %d", piece)
            << bookmarkFile(mixed.text.toUtf8()) << piece << summary(mixed.tally, "UTF-8");
        QTest::addRow("Shift-JIS, pieces of %d", piece)
            << sjisFile << piece << summary(plain.tally, "Shift_JIS");
        QTest::addRow("nested folders, pieces of %d", piece)
            << nestedFolders(3) << piece << QString();
    }
}

void TestBookmarkImport::lanesPlanWhatOneLaneFinds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);
    QFETCH(QString, summary);
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("mixed.html"));
    putFile(html, bytes);
    const QString listPath = dir.filePath(QStringLiteral("sites.dat"));
    QByteArray listed;
    // The same addresses belong to the files with and without emojis: entries 4, 14, 24 and so on,
    // 40 in all. They are live slots, since deleted ones would not count as in the list.
    for (const QByteArray& address : mixedEntries(400, false).inList)
        listed += slotOf(flagsWith({2}), address, "listed");
    putFile(listPath, listed);
    DataFile list;
    QCOMPARE(list.open(listPath, nullptr), DataFile::OpenResult::Opened);

    // Texts kept in a temporary file past 4 KiB, so repeats are told apart by reading them back.
    PlanRead oneRead = readPlan(html, ListSnapshot::of(list), nullptr, ReadLimits{piece, 4096, 1});
    QVERIFY2(!oneRead.error, qPrintable(whyNot(oneRead.error)));
    // The same limits but for the last value, the number of lanes.
    PlanRead fourRead = readPlan(html, ListSnapshot::of(list), nullptr, ReadLimits{piece, 4096, 4});
    QVERIFY2(!fourRead.error, qPrintable(whyNot(fourRead.error)));
    const Plan& one = oneRead.plan;
    const Plan& four = fourRead.plan;
    // Rows without a summary are the nested folders: three rounds of 30 entries.
    if (!summary.isEmpty())
        QCOMPARE(messages::importSummary(tally(one, defaultChoices(one, categories({})))), summary);
    else
        QCOMPARE(int(one.entries.size()), 3 * 30);
    comparePlans(four, one);
}

// Past its memory the list keeps the entries' texts in a temporary file: every entry, the
// repeats found across it and the slots are those of the list kept in memory.
void TestBookmarkImport::entriesKeptInATemporaryFile()
{
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("many.html"));
    QByteArray bytes = "<DL><p><DT><H3>多い</H3><DL><p>\n";
    constexpr int Links = 12000;
    // The number in the address is i, or i - 2999 where i leaves 6 on division by 7: entry 3009
    // repeats entry 10. As 2999 is odd, a repeat has the other spelling of the host, and as it
    // leaves 3 on division by 7, what is repeated is never a repeat itself.
    for (int i = 0; i < Links; ++i) {
        // Every seventh comes again later (in another spelling of the host); every 50th is long;
        // some hold a character code page 932 has not.
        const int n = i % 7 == 6 ? i - 2999 : i;
        bytes += "<DT><A HREF=\"https://" + QByteArray(i % 2 ? "WWW" : "www") + ".example.jp/" +
                 QByteArray::number(n) + (n % 50 == 0 ? QByteArray(120, 'x') : QByteArray()) +
                 "\" TAGS=\"t" + QByteArray::number(i % 3) + "\">" +
                 QString(QStringLiteral("名前 %1 %2"))
                     .arg(i)
                     .arg(i % 97 ? QString() : QStringLiteral("🍰"))
                     .toUtf8() +
                 QByteArray(90, 'n') + "</A>\n";
    }
    bytes += "</DL><p></DL>\n";
    putFile(html, bytes);
    DataFile none;
    // One gibibyte of memory, so nothing goes to a temporary file: this is the plan the other is
    // measured against.
    PlanRead memoryRead = readPlan(html, ListSnapshot::of(none), nullptr,
                                   ReadLimits{DefaultPieceBytes, qsizetype(1) << 30});
    QVERIFY2(!memoryRead.error, qPrintable(whyNot(memoryRead.error)));
    // One byte of memory is passed at once, so texts go to the temporary file from the start.
    PlanRead spilledRead = readPlan(html, ListSnapshot::of(none), nullptr, ReadLimits{4096, 1});
    QVERIFY2(!spilledRead.error, qPrintable(whyNot(spilledRead.error)));
    const Plan& memory = memoryRead.plan;
    Plan& spilled = spilledRead.plan;
    QCOMPARE(int(spilled.entries.size()), Links);
    QCOMPARE(spilled.entries.size(), memory.entries.size());
    int repeated = 0;
    for (size_t i = 0; i < memory.entries.size(); ++i) {
        const Entry a = at(memory, i);
        const Entry b = at(spilled, i);
        QCOMPARE(b.address, a.address);
        QCOMPARE(b.name, a.name);
        QCOMPARE(b.rawName, a.rawName);
        QCOMPARE(b.rawAddress, a.rawAddress);
        QCOMPARE(b.state, a.state);
        QCOMPARE(b.sameAs, a.sameAs);
        QCOMPARE(b.tags, a.tags);
        QCOMPARE(b.folderPath, a.folderPath);
        QCOMPARE(b.unmappable, a.unmappable);
        repeated += b.state == State::Repeated;
    }
    int repeats = 0;
    // Counted from 2999, the first number for which i - 2999 names an entry. Long addresses are
    // included: 3149 repeats 150, both with 120 letters added, and must come out as repeated.
    for (int i = 2999; i < Links; ++i)
        repeats += i % 7 == 6;
    QCOMPARE(repeated, repeats);
    QCOMPARE(at(spilled, 6).sameAs, -1); // 6 - 2999 is no entry: its own address
    QCOMPARE(at(spilled, 3009).state, State::Repeated);
    QCOMPARE(at(spilled, 3009).sameAs, 10);
    // Entries whose number divides by 97 have an emoji in the name. The original text must come
    // back whole from the file, emoji included, beside the stored one.
    QVERIFY(at(spilled, 97).unmappable);
    QCOMPARE(at(spilled, 97).rawName, QStringLiteral("名前 97 🍰") + QString(90, u'n'));
    Choices choices = defaultChoices(memory, categories({{2, QStringLiteral("t1")}}));
    // Without this the entries with an emoji would be left out of both results.
    choices.acceptUnmappable = true;
    QCOMPARE(tally(spilled, choices).written, tally(memory, choices).written);
    QCOMPARE(buildSlots(spilled, choices), buildSlots(memory, choices));

    // Moved over another list that keeps its texts in a file, it reads its own texts back.
    const QString other = dir.filePath(QStringLiteral("other.html"));
    QByteArray otherBytes = "<DL><p>\n";
    for (int i = 0; i < 3000; ++i)
        otherBytes += "<DT><A HREF=\"https://other.example/" + QByteArray::number(i) + "\">other " +
                      QByteArray::number(i) + "</A>\n";
    putFile(other, otherBytes + "</DL><p>\n");
    PlanRead replacedRead = readPlan(other, ListSnapshot::of(none), nullptr, ReadLimits{4096, 1});
    QVERIFY2(!replacedRead.error, qPrintable(whyNot(replacedRead.error)));
    Plan& replaced = replacedRead.plan;
    QCOMPARE(at(replaced, 2999).name, QByteArray("other 2999"));
    replaced = std::move(spilled);
    QCOMPARE(int(replaced.entries.size()), Links);
    QCOMPARE(at(replaced, 97).rawName, QStringLiteral("名前 97 🍰") + QString(90, u'n'));
    QCOMPARE(at(replaced, Links - 1).address, at(memory, Links - 1).address);
    QCOMPARE(buildSlots(replaced, choices), buildSlots(memory, choices));
}

// A bookmark file of three entries, each of whose texts take well over 8 bytes.
const QByteArray threeEntries = "<DL><p>\n"
                                "<DT><A HREF=\"https://a.example.jp/\">first</A>\n"
                                "<DT><A HREF=\"https://b.example.jp/\">second</A>\n"
                                "<DT><A HREF=\"https://c.example.jp/\">third</A>\n"
                                "</DL><p>\n";

// The temporary folder of this process named by TMPDIR until the end of the scope.
struct TemporaryFolder {
    explicit TemporaryFolder(const QString& folder) : m_old(qgetenv("TMPDIR"))
    {
        // Qt looks at TMPDIR when it is asked for the temporary folder, so the change has to come
        // before the read that makes its file. It holds for the whole process, not just for the
        // code in this scope.
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolder()
    {
        // An empty value means that the variable was not set before, so it is removed again
        // instead of being left behind empty.
        if (m_old.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }
    QByteArray m_old;
};

// Entries whose texts cannot be kept in a temporary file stop the read, with the system's reason:
// a temporary folder that is not there, a disk that is full at the first bytes kept.
void TestBookmarkImport::entriesThatCannotBeKept_data()
{
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("temporary folder missing")
        << true << QStringLiteral("No such file or directory");
    // The full disk is played by a limit on the size of files, so the reason is that of a file
    // grown too large and not that of a device without space.
    QTest::newRow("disk full") << false << QStringLiteral("File too large");
}

void TestBookmarkImport::entriesThatCannotBeKept()
{
    QFETCH(bool, folderMissing);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("bookmarks.html"));
    putFile(html, threeEntries);
    const QString expected = QStringLiteral("Cannot import bookmark file \"%1\": its entries "
                                            "cannot be kept in the temporary folder: %2")
                                 .arg(html, reason);
    const QString folder = folderMissing ? dir.filePath(QStringLiteral("gone")) : dir.path();
    // The temporary folder and the file size limit change the whole process, so they are set in a
    // child. The child cannot fail the test by itself: it returns false, which shows here as a
    // status other than 0, and prints the message it got for whoever reads the log.
    const int status = inChild([&] {
        const TemporaryFolder temporary(folder);
        if (!folderMissing && !fillDiskAt(8))
            return false;
        const DataFile none;
        // Past one byte the texts go to the temporary file.
        const PlanRead read =
            readPlan(html, ListSnapshot::of(none), nullptr, ReadLimits{DefaultPieceBytes, 1, 1});
        const QString message = whyNot(read.error);
        if (!read.error || read.error->kind != CommandError::Kind::ImportTemporary ||
            message != expected) {
            qWarning("%s", qPrintable(message));
            return false;
        }
        return true;
    });
    QCOMPARE(status, 0);
}

// Texts that cannot be read back (their temporary file lost its bytes) are told by the read that
// wanted them; the batch writes those entries as deleted slots and its result says so.
void TestBookmarkImport::entriesNotReadBackAreWrittenDeleted()
{
    QTemporaryDir dir;
    // A folder of its own, so that the search by name below finds just this plan's file; exactly
    // one must turn up.
    const QString folder = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(folder));
    const QString html = dir.filePath(QStringLiteral("bookmarks.html"));
    putFile(html, threeEntries);
    const TemporaryFolder temporary(folder);
    const DataFile none;
    // The first entry's texts go to the temporary file; the next ones wait in memory for 1 MiB.
    PlanRead read =
        readPlan(html, ListSnapshot::of(none), nullptr, ReadLimits{DefaultPieceBytes, 1, 1});
    QVERIFY2(!read.error, qPrintable(whyNot(read.error)));
    const Plan& plan = read.plan;
    QCOMPARE(int(plan.entries.size()), 3);
    // The file has no name left; it is found among this process's descriptors and emptied.
    QCOMPARE(fixture::emptyOpenFiles(QFile::encodeName(folder + QStringLiteral("/zorval-import-"))),
             1);

    const EntryRead lost = plan.entries.at(0);
    QVERIFY(lost.error);
    QCOMPARE(lost.error->kind, CommandError::Kind::ImportNotReadBack);
    // The read merely comes up short, as the file is now empty; that is reported as EIO.
    QCOMPARE(lost.error->systemError, EIO);
    QCOMPARE(whyNot(lost.error),
             QStringLiteral("its entries cannot be read back from their temporary file: "
                            "Input/output error"));
    // The address handed back with an error is empty, so no half-read text can be taken for one.
    QCOMPARE(lost.entry.address, QByteArray());
    const EntryRead inMemory = plan.entries.at(2);
    QVERIFY2(!inMemory.error, qPrintable(whyNot(inMemory.error)));
    QCOMPARE(inMemory.entry.address, QByteArray("https://c.example.jp/"));

    RunState run;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    QCOMPARE(run.data_handle.open(path, nullptr), DataFile::OpenResult::Opened);
    openSafetyNet(run, nullptr);
    // An entry that cannot be read back does not stop the batch: there is no error, the count
    // still says 3, and notReadBack and the warning carry the news.
    const Written written = write(run, plan, defaultChoices(plan, categories({})));
    QVERIFY2(!written.error, qPrintable(whyNot(written.error)));
    QCOMPARE(written.count, 3);
    QCOMPARE(written.notReadBack, 1);
    QCOMPARE(written.readBackError, EIO);
    QCOMPARE(written.warnings,
             QStringList{QStringLiteral("Some imported entries could not be read back from their "
                                        "temporary file (Input/output error) and were written as "
                                        "deleted slots.")});
    run.data_handle.close();
    // A slot of 24 question marks and 360 spaces, 384 bytes, holds the place of the lost entry, so
    // the two after it land where the count of 3 says.
    QCOMPARE(fileBytes(path), QByteArray(24, '?') + QByteArray(360, ' ') +
                                  slotOf(flagsWith({}), "https://b.example.jp/", "second") +
                                  slotOf(flagsWith({}), "https://c.example.jp/", "third"));
}

// A read cancelled stops with its own error and an empty plan; a plan read before is untouched.
void TestBookmarkImport::cancelledReadLeavesThePlan()
{
    DataFile none;
    PlanRead first = readPlan(dataPath("firefox-export.html"), none);
    QVERIFY2(!first.error, qPrintable(whyNot(first.error)));
    const Choices choices = defaultChoices(first.plan, categories({}));
    const QByteArray before = buildSlots(first.plan, choices);
    ReadProgress progress;
    // Set before the read begins, so the outcome does not depend on how fast the read is.
    progress.cancel = true;
    const PlanRead cancelled =
        readPlan(dataPath("chromium-export.html"), ListSnapshot::of(none), &progress);
    QVERIFY(cancelled.error);
    QCOMPARE(cancelled.error->kind, CommandError::Kind::ImportCancelled);
    QCOMPARE(whyNot(cancelled.error),
             QStringLiteral("Cannot import bookmark file \"%1\": the reading was cancelled")
                 .arg(dataPath("chromium-export.html")));
    QCOMPARE(cancelled.plan.entries.size(), size_t(0));
    QCOMPARE(first.plan.file, dataPath("firefox-export.html"));
    // The choices and the expected slots were made before the cancelled read; the same plan must
    // still give the same bytes.
    QCOMPARE(buildSlots(first.plan, choices), before);
}

// The read compares against the file the window has open, through a handle of its own: a file
// put in its place since is not it.
void TestBookmarkImport::listReplacedSinceOpenIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    putFile(path, slotOf(flagsWith({}), "https://news.example.jp/", "news"));
    DataFile data;
    QCOMPARE(data.open(path, nullptr), DataFile::OpenResult::Opened);
    // Taken once, while the file is the one the window opened, and used for both reads. That is
    // what lets the second one notice the change.
    const ListSnapshot list = ListSnapshot::of(data);
    PlanRead planRead = readPlan(dataPath("firefox-export.html"), list, nullptr);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    // Shows that the first read did look at the list, so the refusal below is due to the replaced
    // file.
    QCOMPARE(at(planRead.plan, 0).state, State::InList);
    const QString other = dir.filePath(QStringLiteral("other.dat"));
    putFile(other, QByteArray());
    // QFile::rename() does not overwrite, so the old file is removed first. data still holds it
    // open, and the name now leads to another file with no slots.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(other, path));
    const PlanRead refused = readPlan(dataPath("firefox-export.html"), list, nullptr);
    QVERIFY(refused.error);
    QCOMPARE(refused.error->kind, CommandError::Kind::ImportListUnreadable);
    QVERIFY2(whyNot(refused.error).contains(path), qPrintable(whyNot(refused.error)));
}

void TestBookmarkImport::refusesWhatIsNoBookmarkFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The length is given because of the zero bytes, at which the string would otherwise end; 1 +
    // 3 + 3 + 3 = 10. The literal is split so that the E is not read as one more hex digit after
    // 7f.
    QTest::newRow("binary") << "garbage.html"
                            << QByteArray("\x7f"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10)
                            << QStringLiteral("binary data");
    QTest::newRow("unknown charset")
        << "odd.html" << QByteArray("<meta charset=\"x-no-such\"><dl></dl>")
        << QStringLiteral("\"x-no-such\"");
    // 6000 open lists, 1000 past the limit named in the message.
    QTest::newRow("nested without end") << "deep.html" << QByteArray("<dl><dt>").repeated(6000)
                                        << QStringLiteral("nested more than 5000 deep");
    // Empty bytes mean that no file is made. This row relies on that, and for the next one the
    // test makes a folder.
    QTest::newRow("missing") << "missing.html" << QByteArray() << QStringLiteral("No such file");
    QTest::newRow("a folder") << "folder.html" << QByteArray() << QStringLiteral("Not a regular");
}

void TestBookmarkImport::refusesWhatIsNoBookmarkFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!bytes.isEmpty())
        putFile(path, bytes);
    if (name == QLatin1String("folder.html"))
        QVERIFY(QDir(dir.path()).mkdir(name));
    DataFile none;
    const PlanRead refused = readPlan(path, none);
    QVERIFY(refused.error);
    const QString message = whyNot(refused.error);
    QVERIFY2(message.startsWith(QStringLiteral("Cannot import bookmark file \"%1\": ").arg(path)),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
}

// The list's live entries count as already there by the one address rule; deleted ones do not.
void TestBookmarkImport::duplicatesAgainstTheList()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    // Slot 1 is the news entry in another spelling: capitals in the scheme and host, no slash at
    // the end. Slot 3 is the quote entry with a slash added. Both must be recognised, while slot 2
    // holds the toolbar address but is deleted, so that entry stays new.
    const QByteArray before =
        slotOf(flagsWith({1}), "HTTPS://NEWS.example.jp", "old news") +
        slotOf(QByteArray(24, '?'), "https://toolbar.example.jp/", "deleted") +
        slotOf(flagsWith({}), "https://www.example.com/a?x=1&y=2#frag/", "typed");
    putFile(path, before);
    RunState run;
    DataFile& data = run.data_handle;
    QCOMPARE(data.open(path, nullptr), DataFile::OpenResult::Opened);
    openSafetyNet(run, nullptr);
    PlanRead planRead = readPlan(dataPath("firefox-export.html"), data);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    QCOMPARE(at(plan, 0).state, State::InList);
    QCOMPARE(at(plan, 3).state, State::InList);
    QCOMPARE(at(plan, 9).state, State::New); // the deleted slot is not in the list
    Choices choices = defaultChoices(plan, categories({}));
    QCOMPARE(stateText(at(plan, 0), choices), QStringLiteral("ALREADY IN THE LIST: SKIPPED"));
    choices.includeInList = true;
    QCOMPARE(stateText(at(plan, 0), choices), QStringLiteral("ALREADY IN THE LIST: WRITTEN"));

    // Written: the deleted slot 2 first, then the end.
    choices.includeInList = false;
    const Written written = write(run, plan, choices);
    // Ten entries less the two in the list and the one with characters Shift-JIS cannot hold. One
    // goes into the deleted slot, six to the end: 3 + 6 = 9 slots.
    QCOMPARE(written.count, 7);
    QCOMPARE(written.placed.reused, QList<int>({2}));
    QCOMPARE(written.placed.firstAdded, 4);
    QCOMPARE(written.placed.added, 6);
    const QByteArray after = fileBytes(path);
    QCOMPARE(after.size(), 9 * 384);
    QCOMPARE(after.left(384), before.left(384));
    QCOMPARE(after.mid(2 * 384, 384), before.mid(2 * 384, 384));
    // Offset 384 + 24 is the address of slot 2, which now holds the first new entry of the file.
    QCOMPARE(after.mid(384 + 24, 30), fixture::padded("https://example.jp/%E6%A4%9C%E7", 30));
}

// writeSlots puts a batch where APPEND would put each slot.
void TestBookmarkImport::batchFillsDeletedSlotsThenTheEnd_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("where");
    QTest::newRow("empty file") << QByteArray() << 3 << QList<int>{1, 2, 3};
    // New slots 1, 2 and 3 go to the two deleted ones, 2 and 4, in ascending order, and then to 5,
    // the first number past the end.
    QTest::newRow("two deleted, three written") << QByteArray("LDLD") << 3 << QList<int>{2, 4, 5};
    QTest::newRow("more deleted than written") << QByteArray("DDDL") << 2 << QList<int>{1, 2};
    QTest::newRow("none deleted") << QByteArray("LL") << 1 << QList<int>{3};
}

void TestBookmarkImport::batchFillsDeletedSlotsThenTheEnd()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, count);
    QFETCH(QList<int>, where);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    QByteArray file;
    // D makes a deleted slot, any other letter a live one, flagged with its own number so that
    // slots differ.
    for (int k = 1; k <= pattern.size(); ++k)
        file += slotOf(pattern[k - 1] == 'D' ? QByteArray(24, '?') : flagsWith({k}),
                       "http://slot" + QByteArray::number(k) + "/", "old");
    putFile(path, file);
    QByteArray batch;
    for (int i = 1; i <= count; ++i)
        batch += slotOf(flagsWith({}), "http://new" + QByteArray::number(i) + "/", "new");

    RunState run;
    DataFile& data = run.data_handle;
    QCOMPARE(data.open(path, nullptr), DataFile::OpenResult::Opened);
    openSafetyNet(run, nullptr);
    SlotBatch placed;
    QString message;
    QVERIFY2(reported::done(writeSlots(run, batch, &placed), &message), qPrintable(message));
    QByteArray expected = file;
    // where counts slots from 1. A number within the old file replaces that slot, a larger one
    // adds to the end, so the rows must list added slots in ascending order.
    for (int i = 0; i < count; ++i) {
        const int n = where[i];
        if (n <= pattern.size())
            expected.replace((n - 1) * 384, 384, batch.mid(i * 384, 384));
        else
            expected += batch.mid(i * 384, 384);
    }
    data.close();
    QCOMPARE(fileBytes(path), expected);
}

// A disk that fills in the middle of the batch: every byte of the file stays as it was, the
// deleted slots already written included.
void TestBookmarkImport::batchFailureLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("extra"); // bytes the disk takes past the old length
    QTest::newRow("full at the end") << QByteArray("LDLD") << 0;
    // Of the ten slots two fill the deleted ones and eight go to the end. The limit, 868 bytes
    // past the old length, takes two of these and 100 bytes of the third.
    QTest::newRow("full in the third new slot") << QByteArray("LDLD") << 2 * 384 + 100;
    QTest::newRow("empty file, full in the middle") << QByteArray() << 5 * 384 + 7;
    QTest::newRow("short last slot") << QByteArray("LD") << 50;
}

void TestBookmarkImport::batchFailureLeavesTheFileAsItWas()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, extra);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    QByteArray file;
    for (int k = 1; k <= pattern.size(); ++k)
        file += slotOf(pattern[k - 1] == 'D' ? QByteArray(24, '?') : flagsWith({k}),
                       "http://slot" + QByteArray::number(k) + "/", "old");
    // This row is told by its name, so renaming it means changing this line too. The bytes added
    // are less than a slot, and they too must be there unchanged afterwards.
    if (QByteArray(QTest::currentDataTag()) == "short last slot")
        file += "....@..............short";
    putFile(path, file);
    QByteArray batch;
    for (int i = 1; i <= 10; ++i)
        batch += slotOf(flagsWith({i}), "http://new" + QByteArray::number(i) + "/", "new");

    // The limit set by fillDiskAt() would stop this process from writing its later files, so it is
    // set in a child. The check of the bytes is made here, after the child has ended.
    const int status = inChild([&] {
        RunState run;
        DataFile& data = run.data_handle;
        if (data.open(path, nullptr) != DataFile::OpenResult::Opened)
            return false;
        openSafetyNet(run, nullptr);
        if (!fillDiskAt(rlim_t(file.size() + extra)))
            return false;
        // The message has to name the file and say that nothing was written; either one missing
        // fails the row.
        QString message;
        // Success would be the failure of this test.
        return !reported::done(writeSlots(run, batch, nullptr), &message) &&
               message.contains(path) && message.contains(QLatin1String("nothing was written"));
    });
    QCOMPARE(status, 0);
    QCOMPARE(fileBytes(path), file);
}

void TestBookmarkImport::batchRefusedOnReadOnlyFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    const QByteArray file = slotOf(QByteArray(24, '?'), "http://a/", "deleted");
    putFile(path, file);
    // The first to open the file holds it, and the second handle gets it read-only. So this one
    // has to stay open until the end of the test.
    DataFile holder;
    QCOMPARE(holder.open(path, nullptr), DataFile::OpenResult::Opened);
    RunState secondRun; // another copy of the program: read-only
    DataFile& second = secondRun.data_handle;
    QCOMPARE(second.open(path, nullptr), DataFile::OpenResult::OpenedReadOnly);
    QString message;
    QVERIFY(!reported::done(writeSlots(secondRun, slotOf(flagsWith({}), "http://b/", "b"), nullptr),
                            &message));
    QVERIFY2(message.contains(QLatin1String("read-only")), qPrintable(message));
    QCOMPARE(fileBytes(path), file);
}

// A batch of more slots than one block of the write (3072): written whole, and on a disk that
// fills in the third block put back whole.
void TestBookmarkImport::largeBatchAcrossBlocks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    const QByteArray before = slotOf(QByteArray(24, '?'), "http://gone/", "deleted") +
                              slotOf(flagsWith({1}), "http://kept/", "kept");
    putFile(path, before);
    QByteArray batch;
    for (int i = 1; i <= 7000; ++i)
        batch += slotOf(flagsWith({1 + i % 24}), "http://n" + QByteArray::number(i) + "/",
                        "entry " + QByteArray::number(i));

    // The first new slot replaces slot 1 and 6999 go to the end. The limit leaves room for 6500 of
    // them; two blocks make 6144 slots, so the failure falls in the third, after two blocks that
    // must be taken back.
    const int status = inChild([&] {
        RunState run;
        DataFile& data = run.data_handle;
        if (data.open(path, nullptr) != DataFile::OpenResult::Opened ||
            !fillDiskAt(rlim_t(before.size() + 6500 * 384)))
            return false;
        QString message;
        return !reported::done(writeSlots(run, batch, nullptr), &message);
    });
    QCOMPARE(status, 0);
    QCOMPARE(fileBytes(path), before);

    RunState run;
    DataFile& data = run.data_handle;
    QCOMPARE(data.open(path, nullptr), DataFile::OpenResult::Opened);
    openSafetyNet(run, nullptr);
    SlotBatch placed;
    QString message;
    QVERIFY2(reported::done(writeSlots(run, batch, &placed), &message), qPrintable(message));
    QCOMPARE(placed.reused, QList<int>({1}));
    QCOMPARE(placed.firstAdded, 3);
    QCOMPARE(placed.added, 6999);
    data.close();
    // Slot 1 is now the first of the batch, the kept slot 2 follows untouched, and the rest comes
    // behind it. The failed run left the file as it was, so this second run starts from the same
    // two slots.
    QCOMPARE(fileBytes(path), batch.left(384) + before.mid(384) + batch.mid(384));
}

// With the safety net open, the import's batch is preceded by the day's backup of the data file
// as it was.
void TestBookmarkImport::batchTakesTheDaysBackupFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sites.dat"));
    const QByteArray before = slotOf(flagsWith({1}), "http://kept/", "kept");
    putFile(path, before);
    RunState run;
    QCOMPARE(run.data_handle.open(path, nullptr), DataFile::OpenResult::Opened);
    // Collects what opening the safety net and write() have to say. Together with the text from
    // finishBackup() it must stay empty, so a warning about the backup fails the test and is
    // shown.
    QStringList warnings;
    openSafetyNet(run, &warnings);
    PlanRead planRead = readPlan(dataPath("chromium-export.html"), run.data_handle);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    const Written written = write(run, plan, defaultChoices(plan, categories({})));
    QCOMPARE(written.count, 3);
    warnings += written.warnings;
    QString warning;
    run.safety.finishBackup(reported::into(&warning));
    QVERIFY2(warnings.isEmpty() && warning.isEmpty(), qPrintable(warnings.join(u'\n') + warning));
    // Compared with the bytes from before the import: a backup made after the batch would hold
    // four slots.
    QCOMPARE(fileBytes(backup::folderFor(path) + QLatin1Char('/') +
                       backup::nameFor(path, backup::today())),
             before);
    QCOMPARE(fileBytes(path).size(), 4 * 384);
}

// The program's own export read back: the same addresses and names, spaces aside (the export
// drops them), in Shift_JIS and in UTF-8.
void TestBookmarkImport::roundTripOfOwnExport_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::newRow("Shift_JIS") << false;
    QTest::newRow("UTF-8") << true;
}

void TestBookmarkImport::roundTripOfOwnExport()
{
    QFETCH(bool, utf8);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.dat"));
    // Chosen to strain both directions: characters that markup has to escape in address and name,
    // half-width and full-width kana, a full-width space, plain spaces and a name left empty.
    const QList<std::pair<QString, QString>> sites = {
        {QStringLiteral("https://news.example.jp/?a=1&b=<2>"),
         QStringLiteral("毎日 の\"ニュース\"")},
        {QStringLiteral("https://kana.example.jp/ﾃｽﾄ"), QStringLiteral("ﾁﾎｳｼ　全角空白 & 半角")},
        {QStringLiteral("http://a.example.com/x y"), QStringLiteral("Two words")},
        {QStringLiteral("https://b.example.com/"), QString()},
    };
    QByteArray file;
    for (const auto& [address, name] : sites)
        file += slotOf(flagsWith({2}), sjis(address), sjis(name), "comment");
    putFile(source, file);
    RunState run;
    DataFile& data = run.data_handle;
    QCOMPARE(data.open(source, nullptr), DataFile::OpenResult::Opened);
    const QString html = dir.filePath(QStringLiteral("BookMark.htm"));
    bookmark::Options options;
    options.utf8 = utf8;
    QString message;
    QVERIFY2(reported::writeFile(html, QStringLiteral("グループ"), data, 4, options, &message),
             qPrintable(message));

    const QString target = dir.filePath(QStringLiteral("target.dat"));
    RunState emptyRun;
    DataFile& empty = emptyRun.data_handle;
    QCOMPARE(empty.open(target, nullptr), DataFile::OpenResult::Opened);
    openSafetyNet(emptyRun, nullptr);
    PlanRead planRead = readPlan(html, empty);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    QCOMPARE(plan.encoding, utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift_JIS"));
    QCOMPARE(write(emptyRun, plan, defaultChoices(plan, categories({}))).count, 4);
    empty.close();
    QByteArray expected;
    for (const auto& [address, name] : sites) {
        // Only the plain space is dropped; the full-width one in the second name stays. Category 2
        // and the comment of the source slots are not expected back, as these options do not carry
        // them over.
        expected += slotOf(flagsWith({}), sjis(QString(address).remove(QLatin1Char(' '))),
                           sjis(QString(name).remove(QLatin1Char(' '))));
    }
    QCOMPARE(fileBytes(target), expected);
}

// Exported grouped by category and imported with the same category names: every entry comes
// back once, with all its categories (one in two folders gives its second folder's category to
// the first), deleted entries left out.
void TestBookmarkImport::roundTripOfGroupedExport()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.dat"));
    const QByteArray a =
        slotOf(flagsWith({1, 3}), "https://a.example.jp/", sjis(QStringLiteral("両方")));
    const QByteArray b = slotOf(flagsWith({3}), "https://b.example.jp/", "travel only");
    const QByteArray c = slotOf(flagsWith({}), "https://c.example.jp/", "none");
    const QByteArray d = slotOf(QByteArray(24, '?'), "https://d.example.jp/", "deleted");
    putFile(source, a + d + b + c);
    RunState run;
    DataFile& data = run.data_handle;
    QCOMPARE(data.open(source, nullptr), DataFile::OpenResult::Opened);
    bookmark::Options options;
    options.groupByCategory = true;
    options.leaveOutDeleted = true;
    // The names serve twice, as folder names in the export and as category names for the import; a
    // folder finds its number again because the two are equal.
    const auto names = categories({{1, QStringLiteral("ニュース")}, {3, QStringLiteral("旅行")}});
    options.categoryNames = names;
    const QString html = dir.filePath(QStringLiteral("BookMark.htm"));
    QString message;
    QVERIFY2(reported::writeFile(html, QStringLiteral("G"), data, 4, options, &message),
             qPrintable(message));

    const QString target = dir.filePath(QStringLiteral("target.dat"));
    RunState emptyRun;
    DataFile& empty = emptyRun.data_handle;
    QCOMPARE(empty.open(target, nullptr), DataFile::OpenResult::Opened);
    openSafetyNet(emptyRun, nullptr);
    PlanRead planRead = readPlan(html, empty);
    QVERIFY2(!planRead.error, qPrintable(whyNot(planRead.error)));
    Plan& plan = planRead.plan;
    QCOMPARE(int(plan.entries.size()), 4); // c, a (News), a (Travel), b
    QCOMPARE(at(plan, 2).state, State::Repeated);
    QCOMPARE(at(plan, 2).sameAs, 1);
    QCOMPARE(write(emptyRun, plan, defaultChoices(plan, names)).count, 3);
    empty.close();
    // The order is that of the exported file: the entry without a category comes first, then the
    // folders. The first slot's entry is placed by its first folder and has category 3 from its
    // second. The space in the name "travel only" was dropped by the export.
    QCOMPARE(fileBytes(target),
             c + slotOf(flagsWith({1, 3}), "https://a.example.jp/", sjis(QStringLiteral("両方"))) +
                 slotOf(flagsWith({3}), "https://b.example.jp/", "travelonly"));
}

QTEST_GUILESS_MAIN(TestBookmarkImport)
#include "tst_bookmark_import.moc"
