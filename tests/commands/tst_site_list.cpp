// The open list as a program without windows drives it: every write through SiteList, and what
// it announces after each, as the windows that observe it receive it.

#include "commands/site_list.h"
#include "commands/view_records.h"
#include "file_fixture.h"

#include <QTest>

using namespace fixture;

namespace {

EntryFields entry(const QString& address, const QString& name)
{
    EntryFields fields;
    fields.checked[0] = true;
    fields.address = address;
    fields.hp_name = name;
    return fields;
}

// What the list announced, in order, as short lines.
struct Heard {
    QStringList lines;
    explicit Heard(SiteList& list)
    {
        QObject::connect(&list, &SiteList::slotsWritten, [this](int first, int last) {
            lines << QStringLiteral("written %1-%2").arg(first).arg(last);
        });
        QObject::connect(&list, &SiteList::countChanged,
                         [this](int count) { lines << QStringLiteral("count %1").arg(count); });
        QObject::connect(&list, &SiteList::reopened,
                         [this] { lines << QStringLiteral("reopened"); });
        QObject::connect(&list, &SiteList::readOnlyChanged, [this](bool readOnly) {
            lines << QStringLiteral("read-only %1").arg(readOnly);
        });
    }
    QStringList take() { return std::exchange(lines, {}); }
};

} // namespace

class TestSiteList : public QObject {
    Q_OBJECT
private slots:
    void writesAreAnnounced();
};

void TestSiteList::writesAreAnnounced()
{
    WorkFolder folder;
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    SiteList list;
    Heard heard(list);

    list.run().data_file = folder.path(QStringLiteral("sites.dat"));
    QVERIFY(!list.open_data_file());
    QCOMPARE(heard.take(), (QStringList{QStringLiteral("reopened"), QStringLiteral("count 2"),
                                        QStringLiteral("read-only 0")}));

    // APPEND at the end: the new slot and the new count.
    QVERIFY(!list.append(entry(QStringLiteral("http://new/"), QStringLiteral("New"))).error);
    QCOMPARE(heard.take(), (QStringList{QStringLiteral("written 3-3"), QStringLiteral("count 3")}));

    // RECORD UPDATE over the entry shown, then RECORD UNDO of it: the one slot each time.
    QVERIFY(!commands::show_slot(list.run(), 1).error);
    QVERIFY(!list.update(entry(QStringLiteral("http://one/"), QStringLiteral("One"))).error);
    QCOMPARE(heard.take(), QStringList{QStringLiteral("written 1-1")});
    QVERIFY(!list.undo().error);
    QCOMPARE(heard.take(), QStringList{QStringLiteral("written 1-1")});

    // A read writes nothing and says nothing.
    QVERIFY(!commands::view_next(list.run()).error);
    QCOMPARE(heard.take(), QStringList());

    // A write that fails (no entry shown to update) announces nothing either.
    list.run().dsp_no = 0;
    QVERIFY(list.update(entry(QStringLiteral("http://x/"), QStringLiteral("X"))).beep);
    QCOMPARE(heard.take(), QStringList());
    QCOMPARE(list.count(), 3);
}

QTEST_GUILESS_MAIN(TestSiteList)
#include "tst_site_list.moc"
