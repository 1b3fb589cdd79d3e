// VIEW NEXT and VIEW BACK over small data files drawn as patterns of live and deleted slots,
// through the buttons, the shortcuts and the menu items.

#include "gui_fixture.h"

using namespace fixture;

namespace {

// Builds the window title expected after a command. It takes the DSP number as an argument of its
// own because the title can lag behind dsp_no: a view that finds no record may change dsp_no and
// still leave the title as it was.
QString caption(int recCount, int dspNo)
{
    return QStringLiteral("FELDO ZORVAL    Ver1.22       REC:%1   DSP:%2").arg(recCount).arg(dspNo);
}

// Runs VIEW NEXT or VIEW BACK the way `trigger` names.
void view(Program& program, bool next, const QString& trigger)
{
    // Button 2 is VIEW NEXT and button 3 is VIEW BACK. Any trigger other than "button" and
    // "shortcut" goes through the menu, so a misspelt one would quietly test the menu item.
    if (trigger == QLatin1String("button"))
        QTest::mouseClick(program.button(next ? 2 : 3), Qt::LeftButton);
    else if (trigger == QLatin1String("shortcut"))
        program.shortcut(next ? Qt::Key_N : Qt::Key_B);
    else
        program.menuItem("VIEW_MAIN", Qt::Key_V, next ? "niew_n" : "view_b");
}

} // namespace

// Qt Test calls browse() once for each row added by browse_data(), with a fresh folder and program
// each time, so no row depends on another. walkFromStartUp() keeps one program running through all
// its steps.
class TestRecordsBrowsing : public QObject {
    Q_OBJECT
private slots:
    void browse_data();
    void browse();
    void walkFromStartUp();
};

void TestRecordsBrowsing::browse_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("dspNo");
    QTest::addColumn<int>("shown"); // 0: the fields keep what was typed
    QTest::addColumn<bool>("beep");
    QTest::addColumn<int>("captionDsp"); // the caption after start-up reads DSP:0

    struct Row {
        const char* name;
        const char* pattern;
        int start;
        bool next;
        int dspNo;
        int shown;
        bool beep;
        int captionDsp;
    };
    // Each row holds the start state, the direction and the expected outcome. From slot 1 of LDL,
    // next skips deleted slot 2 and ends with dsp_no 3, slot 3 shown and DSP:3 in the title. From
    // slot 3 there is nothing further, so dsp_no stays 3, the program beeps and the title still
    // reads DSP:0. Going back from 0 is the odd case: it beeps and shows nothing, yet leaves
    // dsp_no at 1.
    static const Row rows[] = {
        {"empty, next", "", 0, true, 0, 0, true, 0},
        {"empty, back sets 1", "", 0, false, 1, 0, true, 0},
        {"empty, next after back sets 0", "", 1, true, 0, 0, true, 0},
        {"LDL next from 0", "LDL", 0, true, 1, 1, false, 1},
        {"LDL next passes slot 2", "LDL", 1, true, 3, 3, false, 3},
        {"LDL next at the end", "LDL", 3, true, 3, 0, true, 0},
        {"LDL back passes slot 2", "LDL", 3, false, 1, 1, false, 1},
        {"LDL back at slot 1", "LDL", 1, false, 1, 0, true, 0},
        {"DL back over deleted slot 1", "DL", 2, false, 2, 0, true, 0},
        {"LDD next over deleted to the end", "LDD", 1, true, 1, 0, true, 0},
        {"DDD next, all deleted", "DDD", 0, true, 0, 0, true, 0},
        {"LLL next at slot 3 reads nothing", "LLL", 3, true, 3, 0, true, 0},
        {"DDDL next finds slot 4", "DDDL", 0, true, 4, 4, false, 4},
        {"LLL back from 2", "LLL", 2, false, 1, 1, false, 1},
        {"LqL next shows a slot whose first flag is ?", "LqL", 1, true, 2, 2, false, 2},
        {"DLD back from 3 finds 2", "DLD", 3, false, 2, 2, false, 2},
        {"L back from 0 sets 1", "L", 0, false, 1, 0, true, 0},
        {"LD next from deleted slot 2", "LD", 2, true, 2, 0, true, 0},
    };
    for (const Row& row : rows) {
        for (const char* trigger : {"button", "shortcut", "menu"}) {
            // The 18 rows times three triggers give 54 tests. The pattern is wrapped in QByteArray
            // because a bare const char* would enter the table as a QString and not match the
            // column's type.
            QTest::addRow("%s / %s", row.name, trigger)
                << QByteArray(row.pattern) << row.start << row.next << QString::fromLatin1(trigger)
                << row.dspNo << row.shown << row.beep << row.captionDsp;
        }
    }
}

void TestRecordsBrowsing::browse()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, start);
    QFETCH(bool, next);
    QFETCH(QString, trigger);
    QFETCH(int, dspNo);
    QFETCH(int, shown);
    QFETCH(bool, beep);
    QFETCH(int, captionDsp);

    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile(pattern);
    folder.write(QStringLiteral("sites.dat"), bytes);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    // The start slot is set directly, without displaying it. That is why the rows where nothing is
    // found expect DSP:0 in the title even when start is 3.
    program.app.run.dsp_no = start;
    // The typed name and box 24 are markers: they must survive a view that finds nothing and be
    // replaced by one that shows a record. No pattern has more than four slots, so box 24 is never
    // a slot's own box.
    program.type(2, QStringLiteral("typed"));
    QTest::mouseClick(program.check(24), Qt::LeftButton);

    view(program, next, trigger);

    QCOMPARE(program.app.run.dsp_no, dspNo);
    QCOMPARE(program.app.beepCount(), beep ? 1 : 0);
    QCOMPARE(program.main->windowTitle(), caption(int(pattern.size()), captionDsp));
    if (shown > 0) {
        QCOMPARE(program.text(1)->text(),
                 SiteRecord::fitField(QStringLiteral("http://slot%1/").arg(shown), 120));
        QCOMPARE(program.text(2)->text().trimmed(), QStringLiteral("Site %1").arg(shown));
        // A live slot ticks only the box with its own number. The slot written as q is displayed
        // too, but with no box ticked.
        for (int k = 1; k <= 24; ++k)
            QCOMPARE(program.check(k)->isChecked(), pattern[shown - 1] == 'L' && k == shown);
    } else {
        QCOMPARE(program.text(1)->text(), QStringLiteral("http://"));
        QCOMPARE(program.text(2)->text(), QStringLiteral("typed"));
        QVERIFY(program.check(24)->isChecked());
    }
    QCOMPARE(program.app.run.rec_count, int(pattern.size()));
    // The flags stay blank even in the rows where box 24 is still ticked, so ticking a box does
    // not by itself reach edit_flags.
    QCOMPARE(program.app.run.edit_flags, blank_flags);
    QCOMPARE(program.text(4)->text(), QStringLiteral("My Sites"));
    QVERIFY(program.app.warnings().isEmpty());
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), bytes);
}

// Slot 1 live, slot 2 deleted, slot 3 live, from start-up on, one command after another.
void TestRecordsBrowsing::walkFromStartUp()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LDL"));
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    struct Step {
        bool next;
        int dspNo;
        // A running total since start-up, not the beeps of this step alone.
        int beeps;
        int captionDsp;
        int shownCheck;
    };
    // Next shows 1, then 3, then beeps at the end; back shows 1, then beeps at the start; next
    // shows 3 again. Here the title always agrees with dsp_no, because the current slot was
    // reached by displaying it and a failed view leaves both alone.
    const Step steps[] = {
        {true, 1, 0, 1, 1},  {true, 3, 0, 3, 3},  {true, 3, 1, 3, 3},
        {false, 1, 1, 1, 1}, {false, 1, 2, 1, 1}, {true, 3, 2, 3, 3},
    };
    for (const Step& step : steps) {
        view(program, step.next, QStringLiteral("button"));
        QCOMPARE(program.app.run.dsp_no, step.dspNo);
        QCOMPARE(program.app.beepCount(), step.beeps);
        QCOMPARE(program.main->windowTitle(), caption(3, step.captionDsp));
        QVERIFY(program.check(step.shownCheck)->isChecked());
    }
}

QTEST_MAIN(TestRecordsBrowsing)
#include "tst_records_browsing.moc"
