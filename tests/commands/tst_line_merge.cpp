// MERGE of the item entry file and env.dat with their sync conflict copies, line by line: the
// bytes written, the lines offered for a choice, the copy kept in backup/, and the refusals.

#include "commands/line_merge.h"
#include "commands/messages.h"
#include "store/store_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using line_merge::Choice;
using line_merge::Kind;

namespace {

// An item entry file as bytes: the title and 24 names, CR LF each (or `eol`).
QByteArray itemBytes(const QByteArray& title, const std::map<int, QByteArray>& names,
                     const QByteArray& eol = "\r\n")
{
    QByteArray bytes = title + eol;
    for (int k = 1; k <= 24; ++k)
        bytes += (names.count(k) ? names.at(k) : QByteArray()) + eol;
    return bytes;
}

// env.dat as bytes: line 1 with `slot`, then item files 1..8 and data files 1..8.
QByteArray envBytes(const QByteArray& slot, const std::map<int, QByteArray>& items,
                    const std::map<int, QByteArray>& data)
{
    QByteArray bytes = "Current Environment Data File = " + slot + "\r\n";
    for (int k = 1; k <= 8; ++k)
        bytes += (items.count(k) ? items.at(k) : "env00" + QByteArray::number(k) + ".zvl") + "\r\n";
    for (int k = 1; k <= 8; ++k)
        bytes += (data.count(k) ? data.at(k) : QByteArray()) + "\r\n";
    return bytes;
}

const QByteArray travel = "\x97\xb7\x8d\x73";               // 旅行 in code page 932
const QByteArray news = "\x83\x6a\x83\x85\x81\x5b\x83\x58"; // ニュース
const QByteArray music = "\x89\xb9\x8a\x79";                // 音楽

} // namespace

class TestLineMerge : public QObject {
    Q_OBJECT
private slots:
    void merged_data();
    void merged();
    void unchangedLeavesTheBytes();
    void refusals();
    void lineNames();
};

void TestLineMerge::merged_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QList<int>>("differing"); // lines offered for a choice
    QTest::addColumn<QList<int>>("chosen");    // 1: the other copy's, per differing line
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("summary");

    const int cat = int(Kind::Categories);
    const int env = int(Kind::Environment);
    // Category 2 empty here, named there: taken. Category 3 named differently: kept (Enter).
    QTest::newRow("item, Enter") << cat << itemBytes("Web", {{1, travel}, {3, news}})
                                 << itemBytes("Web", {{1, travel}, {2, music}, {3, "News"}})
                                 << QList<int>{3} << QList<int>{}
                                 << itemBytes("Web", {{1, travel}, {2, music}, {3, news}})
                                 << u"env001.zvl: 1 line from the other copy, 1 differing line "
                                    "kept from this list"_s;
    QTest::newRow("item, other copy's chosen")
        << cat << itemBytes("Web", {{3, news}, {24, "last"}})
        << itemBytes("Mine", {{3, "News"}, {24, "last"}}) << QList<int>{0, 3} << QList<int>{0, 1}
        << itemBytes("Web", {{3, "News"}, {24, "last"}})
        << u"env001.zvl: 1 line from the other copy, 1 differing line kept from this list"_s;
    // A name emptied on the other side does not empty it here; a file with fewer lines reads
    // them as empty and is written whole.
    QTest::newRow("item, emptied there, short file")
        << cat << QByteArray("Web\r\n" + travel + "\r\n") << itemBytes("Web", {{5, music}})
        << QList<int>{} << QList<int>{} << itemBytes("Web", {{1, travel}, {5, music}})
        << u"env001.zvl: 1 line from the other copy"_s;
    QTest::newRow("env, Enter")
        << env << envBytes("2", {}, {{1, "a.dat"}, {3, "mine.dat"}})
        << envBytes("5", {{4, "travel.zvl"}}, {{1, "a.dat"}, {3, "theirs.dat"}, {6, "f.dat"}})
        << QList<int>{0, 4, 11} << QList<int>{}
        << envBytes("2", {}, {{1, "a.dat"}, {3, "mine.dat"}, {6, "f.dat"}})
        << u"env.dat: 1 line from the other copy, 3 differing lines kept from this list"_s;
    QTest::newRow("env, all of the other copy's")
        << env << envBytes("2", {}, {{3, "mine.dat"}})
        << envBytes("5", {{4, "travel.zvl"}}, {{3, "theirs.dat"}}) << QList<int>{0, 4, 11}
        << QList<int>{1, 1, 1} << envBytes("5", {{4, "travel.zvl"}}, {{3, "theirs.dat"}})
        << u"env.dat: 3 lines from the other copy"_s;
    // Line 1 naming no slot here takes the other copy's slot.
    QTest::newRow("env, no slot here")
        << env << QByteArray(envBytes("2", {}, {}).replace("= 2", "= x")) << envBytes("7", {}, {})
        << QList<int>{} << QList<int>{} << envBytes("7", {}, {})
        << u"env.dat: 1 line from the other copy"_s;
}

void TestLineMerge::merged()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QList<int>, differing);
    QFETCH(QList<int>, chosen);
    QFETCH(QByteArray, expected);
    QFETCH(QString, summary);

    QTemporaryDir dir;
    const bool isEnv = Kind(kind) == Kind::Environment;
    const QString path = dir.filePath(isEnv ? u"env.dat"_s : u"env001.zvl"_s);
    const QString copyName = isEnv ? u"env.sync-conflict-20261220-101500-ABCDEF2.dat"_s
                                   : u"env001.sync-conflict-20261220-101500-ABCDEF2.zvl"_s;
    const QString copy = dir.filePath(copyName);
    putFile(path, ours);
    putFile(copy, theirs);
    QCOMPARE(line_merge::copiesOf(path), QStringList{copy});

    const line_merge::Plan plan = line_merge::planFor(Kind(kind), path, copy);
    QVERIFY(!plan.error);
    QCOMPARE(QList<int>(plan.differing.begin(), plan.differing.end()), differing);
    std::vector<Choice> choices;
    for (int c : chosen)
        choices.push_back(c ? Choice::Theirs : Choice::Ours);
    const line_merge::Outcome outcome = line_merge::apply(plan, choices);
    QVERIFY(!outcome.error);
    QVERIFY(outcome.written);
    QCOMPARE(fileBytes(path), expected);
    QCOMPARE(line_merge::summary(plan, outcome), summary);
    // The other copy is kept, whole, in the backup folder.
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(outcome.movedTo, dir.filePath(u"backup/"_s + copyName));
    QCOMPARE(fileBytes(outcome.movedTo), theirs);
    QVERIFY(outcome.warnings.isEmpty());
}

void TestLineMerge::unchangedLeavesTheBytes()
{
    // Nothing to take from the other copy: the file keeps its own bytes (here LF line ends), and a
    // second copy of the same name already in backup/ is not overwritten.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"env001.zvl"_s);
    const QString name = u"env001.sync-conflict-20261220-101500-ABCDEF2.zvl"_s;
    const QByteArray ours = itemBytes("Web", {{1, travel}, {2, news}}, "\n");
    putFile(path, ours);
    putFile(dir.filePath(name), itemBytes("Web", {{1, travel}}));
    QVERIFY(QDir(dir.path()).mkdir(u"backup"_s));
    putFile(dir.filePath(u"backup/"_s + name), "older");

    const line_merge::Plan plan = line_merge::planFor(Kind::Categories, path, dir.filePath(name));
    QVERIFY(plan.differing.empty() && plan.filled.empty());
    const line_merge::Outcome outcome = line_merge::apply(plan, {});
    QVERIFY(outcome.written);
    QCOMPARE(fileBytes(path), ours);
    QCOMPARE(outcome.movedTo, dir.filePath(u"backup/"_s + name + u".2"_s));
    QCOMPARE(fileBytes(dir.filePath(u"backup/"_s + name)), QByteArray("older"));
    QCOMPARE(line_merge::summary(plan, outcome), u"env001.zvl: 0 lines from the other copy"_s);
}

void TestLineMerge::refusals()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"env001.zvl"_s);
    const QString copy = dir.filePath(u"env001.sync-conflict-20261220-101500-ABCDEF2.zvl"_s);
    const QByteArray ours = itemBytes("Web", {{1, travel}});
    putFile(path, ours);
    putFile(copy, itemBytes("Web", {{2, music}}));

    // Changed after the plan was made: nothing written, the copy stays.
    line_merge::Plan plan = line_merge::planFor(Kind::Categories, path, copy);
    const QByteArray changed = itemBytes("Web", {{1, travel}, {2, news}});
    putFile(path, changed);
    line_merge::Outcome outcome = line_merge::apply(plan, {});
    QVERIFY(!outcome.written);
    QCOMPARE(messages::text(*outcome.error),
             QString(u"\"%1\" has changed since the merge was shown; it was not merged. Open MERGE "
                     "again."_s)
                 .arg(path));
    QCOMPARE(fileBytes(path), changed);
    QVERIFY(QFileInfo::exists(copy));

    // A line too long to be read whole would be written back cut: refused.
    putFile(copy, "Web\r\n" + QByteArray(70000, 'x') + "\r\n");
    plan = line_merge::planFor(Kind::Categories, path, copy);
    QVERIFY(plan.error);
    QVERIFY2(
        messages::text(*plan.error)
            .startsWith(QString(u"\"%1\" is not merged line by line, so that no line is cut: "_s)
                            .arg(copy)),
        qPrintable(messages::text(*plan.error)));
    outcome = line_merge::apply(plan, {});
    QVERIFY(!outcome.written);
    QCOMPARE(fileBytes(path), changed);
    QVERIFY(QFileInfo::exists(copy));

    // A copy that is a folder cannot be read.
    QVERIFY(QFile::remove(copy));
    QVERIFY(QDir(dir.path()).mkdir(QFileInfo(copy).fileName()));
    plan = line_merge::planFor(Kind::Categories, path, copy);
    QVERIFY(plan.error);
    QCOMPARE(fileBytes(path), changed);
}

void TestLineMerge::lineNames()
{
    QCOMPARE(line_merge::lineName(Kind::Categories, 0), u"TITLE"_s);
    QCOMPARE(line_merge::lineName(Kind::Categories, 24), u"CATEGORY 24"_s);
    QCOMPARE(line_merge::lineName(Kind::Environment, 0), u"CURRENT ENVIRONMENT"_s);
    QCOMPARE(line_merge::lineName(Kind::Environment, 8), u"ENVIRONMENT 8 ITEM FILE"_s);
    QCOMPARE(line_merge::lineName(Kind::Environment, 9), u"ENVIRONMENT 1 DATA FILE"_s);
}

QTEST_GUILESS_MAIN(TestLineMerge)
#include "tst_line_merge.moc"
