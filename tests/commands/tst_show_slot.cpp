// Showing a chosen slot (a FIND hit) as VIEW NEXT shows one: the record, dsp_no, the caption;
// a deleted slot the same way; a slot the file does not hold refused with a message naming it.

#include "commands/data_file_open.h"
#include "commands/messages.h"
#include "commands/view_records.h"
#include "file_fixture.h"

#include <QTest>

using namespace fixture;

class TestShowSlot : public QObject {
    Q_OBJECT
private slots:
    void showSlot();
};

void TestShowSlot::showSlot()
{
    WorkFolder folder;
    folder.write(QStringLiteral("sites.dat"), patternFile("LDL"));
    RunState run;
    run.data_file = folder.path(QStringLiteral("sites.dat"));
    QVERIFY(!commands::open_data_file(run));
    QCOMPARE(run.rec_count, 3);

    RecordOutcome outcome = commands::show_slot(run, 3);
    QVERIFY(!outcome.error);
    QVERIFY(outcome.shown && outcome.refreshCaption && !outcome.beep);
    QCOMPARE(outcome.shown->address, QString(QStringLiteral("http://slot3/")).leftJustified(120));
    QCOMPARE(run.dsp_no, 3);

    outcome = commands::show_slot(run, 2);
    QVERIFY(!outcome.error && outcome.shown);
    QCOMPARE(outcome.shown->flags, deleted_marker);
    QCOMPARE(outcome.shown->hp_name, QString(QStringLiteral("Site 2")).leftJustified(120));
    QCOMPARE(run.dsp_no, 2);

    for (int n : {0, 4}) {
        outcome = commands::show_slot(run, n);
        QVERIFY(outcome.error && !outcome.shown);
        QCOMPARE(outcome.error->kind, CommandError::Kind::NoSuchSlot);
        const QString text = messages::text(*outcome.error);
        QVERIFY2(text.contains(QStringLiteral("no slot %1").arg(n)) &&
                     text.contains(QLatin1String("sites.dat")),
                 qPrintable(text));
        QCOMPARE(run.dsp_no, 2);
    }
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LDL"));
}

QTEST_GUILESS_MAIN(TestShowSlot)
#include "tst_show_slot.moc"
