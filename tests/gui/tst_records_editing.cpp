// APPEND, RECORD UPDATE and RECORD DELETE with the delete confirmation dialog, checked against
// the data file's bytes after every command.

#include "gui_fixture.h"
#include "ui/main/del_form.h"

#include <QApplication>
#include <QLabel>

using namespace fixture;

namespace {

const QString dataName = QStringLiteral("sites.dat");

// The title expected for a record count and a displayed slot. Both are passed in because several
// commands change dsp_no or the file without refreshing the title.
QString caption(int recCount, int dspNo)
{
    return QStringLiteral("FELDO ZORVAL    Ver1.22       REC:%1   DSP:%2").arg(recCount).arg(dspNo);
}

// What the user enters before a writing command, and the slot it makes.
void enter(Program& program, const QString& address = QStringLiteral("http://new.example/"),
           const QString& name = QStringLiteral("New"))
{
    // The clicks toggle boxes 2 and 24, so both must be unticked beforehand. Other boxes are left
    // alone: after slot 1 was displayed, boxes 1, 2 and 24 are ticked.
    program.type(1, address);
    program.type(2, name);
    program.type(3, QStringLiteral("note"));
    for (int k : {2, 24})
        QTest::mouseClick(program.check(k), Qt::LeftButton);
}

// The flags are left to the caller because the same texts are stored under live flags by an append
// or update and under deletedFlags by a delete.
QByteArray entered(const QByteArray& flags, const QByteArray& address = "http://new.example/",
                   const QByteArray& name = "New")
{
    return slotBytes(flags, address, name, "note");
}

void verifyCleared(Program& program)
{
    QCOMPARE(program.text(1)->text(), QStringLiteral("http://"));
    QCOMPARE(program.text(2)->text(), QString());
    QCOMPARE(program.text(3)->text(), QString());
    for (int k = 1; k <= 24; ++k)
        QVERIFY(!program.check(k)->isChecked());
}

// Exactly boxes 2 and 24 must be ticked. Displaying a live slot ticks that slot's own box instead,
// so this also shows that no record has replaced the entry.
void verifyEntryKept(Program& program,
                     const QString& address = QStringLiteral("http://new.example/"))
{
    QCOMPARE(program.text(1)->text(), address);
    QCOMPARE(program.text(3)->text(), QStringLiteral("note"));
    for (int k = 1; k <= 24; ++k)
        QCOMPARE(program.check(k)->isChecked(), k == 2 || k == 24);
}

void runAppend(Program& program, const QString& trigger)
{
    if (trigger == QLatin1String("button"))
        QTest::mouseClick(program.button(1), Qt::LeftButton);
    else if (trigger == QLatin1String("shortcut"))
        program.shortcut(Qt::Key_A);
    else
        program.menuItem("FILE_MAIN", Qt::Key_F, "file_append");
}

// Knows only two triggers: anything but "shortcut" goes through the menu, which is why
// update_data() lists no button.
void runUpdate(Program& program, const QString& trigger)
{
    if (trigger == QLatin1String("shortcut"))
        program.shortcut(Qt::Key_U);
    else
        program.menuItem("FILE_MAIN", Qt::Key_F, "file_update");
}

// This only brings up the confirmation form. Nothing is written until its OK button is pressed.
void deleteRequest(Program& program, const QString& trigger)
{
    if (trigger == QLatin1String("button"))
        QTest::mouseClick(program.button(4), Qt::LeftButton);
    else if (trigger == QLatin1String("shortcut"))
        program.shortcut(Qt::Key_D);
    else
        program.menuItem("FILE_MAIN", Qt::Key_F, "file_delete");
}

// On the form, Command1 is OK, Command2 is CANCEL and Command3 is the button that takes the place
// of OK in file mode.
QPushButton* formButton(Program& program, int k)
{
    return program.app.del_form()->findChild<QPushButton*>(QStringLiteral("Command%1").arg(k));
}

} // namespace

// The _data slots supply rows to the tests of the same name, and each run builds its own folder
// and program. The checks compare the whole file with an expected copy in which at most one slot
// has been replaced, so a stray write to any other slot fails too.
class TestRecordsEditing : public QObject {
    Q_OBJECT
private slots:
    void append_data();
    void append();
    void appendFillsDeletedSlotsInOrder();
    void update_data();
    void update();
    void appendThenUpdate();
    void deleteConfirm_data();
    void deleteConfirm();
    void deleteWhileBrowsing();
    void delFormModes();
};

void TestRecordsEditing::append_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("recCount");
    QTest::addColumn<QString>("caption");

    // A captionRec of 0 stands for the start-up title, whose REC is the length of the pattern and
    // whose DSP is 0; captionDsp is then not used.
    struct Row {
        const char* name;
        const char* pattern;
        int start;
        QByteArray address;
        int written;
        int recCount;
        int captionRec;
        int captionDsp;
    };
    const QByteArray plain = "http://new.example/";
    // The first deleted slot is reused, otherwise the file grows by one. LDLD writes slot 2 and
    // keeps a count of 4, while LLL writes slot 4 and raises the count to 4. DD with dsp_no 2
    // still takes slot 1, so the displayed slot has no say. The long address has 7 + 123 = 130
    // characters, of which 120 are kept. The table is not static because the addresses are built
    // at run time.
    const Row rows[] = {
        {"empty file gets slot 1", "", 0, plain, 1, 1, 1, 0},
        {"LDLD reuses slot 2", "LDLD", 0, plain, 2, 4, 0, 0},
        {"LLL writes slot 4, dsp_no stays 2", "LLL", 2, plain, 4, 4, 4, 2},
        {"LqL does not reuse a slot with one ?", "LqL", 0, plain, 4, 4, 4, 0},
        {"LLD reuses the deleted last slot", "LLD", 1, plain, 3, 3, 0, 0},
        {"DD reuses slot 1", "DD", 2, plain, 1, 2, 0, 0},
        {"130 characters are cut to 120", "L", 0, "http://" + QByteArray(123, 'a'), 2, 2, 2, 0},
    };
    for (const Row& row : rows) {
        for (const char* trigger : {"button", "shortcut", "menu"}) {
            // captionRec 0: a reused slot leaves the caption of start-up.
            const QString expected = row.captionRec == 0 ? caption(int(qstrlen(row.pattern)), 0)
                                                         : caption(row.captionRec, row.captionDsp);
            QTest::addRow("%s / %s", row.name, trigger)
                << QByteArray(row.pattern) << row.start << QString::fromLatin1(trigger)
                << row.address << row.written << row.recCount << expected;
        }
    }
}

void TestRecordsEditing::append()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, start);
    QFETCH(QString, trigger);
    QFETCH(QByteArray, address);
    QFETCH(int, written);
    QFETCH(int, recCount);
    // This local hides the function caption() for the rest of the test, so the full title has to
    // be worked out in append_data().
    QFETCH(QString, caption);

    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile(pattern);
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    // Sets the displayed slot without displaying it. The boxes stay unticked, as enter() needs,
    // and the title stays at DSP:0 until an append that adds a slot rewrites it.
    program.app.run.dsp_no = start;
    enter(program, QString::fromLatin1(address));

    runAppend(program, trigger);

    // When written is one more than the pattern's length, the expected file is one slot longer;
    // otherwise its length is unchanged.
    QCOMPARE(folder.read(dataName), withSlot(bytes, written, entered(liveFlags({2, 24}), address)));
    QCOMPARE(program.app.run.rec_count, recCount);
    // An append does not move to the slot it wrote, so a following update still goes to the slot
    // displayed before.
    QCOMPARE(program.app.run.dsp_no, start);
    QCOMPARE(program.main->windowTitle(), caption);
    // edit_flags keeps the flags just written, although the boxes they came from have already been
    // cleared.
    QCOMPARE(program.app.run.edit_flags, QString::fromLatin1(liveFlags({2, 24})));
    verifyCleared(program);
    QCOMPARE(program.app.beepCount(), 0);
    QVERIFY(program.app.warnings().isEmpty());
}

void TestRecordsEditing::appendFillsDeletedSlotsInOrder()
{
    WorkFolder folder;
    folder.writeStandard();
    QByteArray expected = patternFile("LDLD");
    folder.write(dataName, expected);
    Program program;
    QVERIFY(program.start());
    // LDLD has its gaps at 2 and 4, so the first two appends leave the count at 4 and the third
    // adds slot 5.
    const struct {
        int slot;
        int recCount;
    } steps[] = {{2, 4}, {4, 4}, {5, 5}};
    for (const auto& step : steps) {
        const QByteArray name = "Entry " + QByteArray::number(step.slot);
        program.type(2, QString::fromLatin1(name));
        QTest::mouseClick(program.check(step.slot), Qt::LeftButton);
        QTest::mouseClick(program.button(1), Qt::LeftButton);
        // The expected file builds up from round to round, so each comparison also proves that the
        // earlier appends are still intact.
        expected =
            withSlot(expected, step.slot, slotBytes(liveFlags({step.slot}), "http://", name));
        QCOMPARE(folder.read(dataName), expected);
        QCOMPARE(program.app.run.rec_count, step.recCount);
        QCOMPARE(program.main->windowTitle(), caption(step.recCount, 0));
    }
}

void TestRecordsEditing::update_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("delFormOpen");
    // False only where start names no slot in the file: 0, or 1 with an empty file.
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("dspNo");
    QTest::addColumn<int>("shown"); // 0: the fields keep the updated record
    // A beep does not mean that nothing was written. It also sounds when the record was stored but
    // no later slot could be shown.
    QTest::addColumn<bool>("beep");

    struct Row {
        const char* name;
        const char* pattern;
        int start;
        bool delFormOpen;
        bool written;
        int dspNo;
        int shown;
        bool beep;
    };
    // An update writes the slot at dsp_no, then moves on as VIEW NEXT does. LDDL from slot 1
    // stores slot 1, passes 2 and 3, and shows 4. With L alone, slot 1 is stored, the search finds
    // nothing, and the program beeps with dsp_no still 1. LD from slot 2 stores live flags over a
    // deleted slot, which brings it back to life.
    static const Row rows[] = {
        {"LLL slot 1 moves to 2", "LLL", 1, true, true, 2, 2, false},
        {"LDDL passes deleted slots to 4", "LDDL", 1, true, true, 4, 4, false},
        {"LqL passes a slot whose first flag is ?", "LqL", 1, false, true, 3, 3, false},
        {"LLL last slot stays current", "LLL", 3, true, true, 3, 0, true},
        {"L the only slot stays current", "L", 1, false, true, 1, 0, true},
        {"LDD only deleted slots after it", "LDD", 1, true, true, 1, 0, true},
        {"LD a deleted last slot displayed", "LD", 2, false, true, 2, 0, true},
        {"LL nothing displayed", "LL", 0, true, false, 0, 0, true},
        {"empty file, dsp_no 1 after VIEW BACK", "", 1, false, false, 1, 0, true},
    };
    for (const Row& row : rows) {
        for (const char* trigger : {"shortcut", "menu"}) {
            QTest::addRow("%s / %s", row.name, trigger)
                << QByteArray(row.pattern) << row.start << QString::fromLatin1(trigger)
                << row.delFormOpen << row.written << row.dspNo << row.shown << row.beep;
        }
    }
}

void TestRecordsEditing::update()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, start);
    QFETCH(QString, trigger);
    QFETCH(bool, delFormOpen);
    QFETCH(bool, written);
    QFETCH(int, dspNo);
    QFETCH(int, shown);
    QFETCH(bool, beep);

    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile(pattern);
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    program.app.run.dsp_no = start;
    // The form is opened before the entry is made, so the main window has to accept typing, clicks
    // and the update command while the form is on screen.
    if (delFormOpen)
        deleteRequest(program, QStringLiteral("button"));
    enter(program);

    runUpdate(program, trigger);

    // The update is expected at start, not at dspNo, which is already the slot moved to
    // afterwards.
    QCOMPARE(folder.read(dataName),
             written ? withSlot(bytes, start, entered(liveFlags({2, 24}))) : bytes);
    QCOMPARE(program.app.run.dsp_no, dspNo);
    QCOMPARE(program.app.beepCount(), beep ? 1 : 0);
    QCOMPARE(program.app.run.rec_count, int(pattern.size()));
    // The title keeps DSP:0 even when the update has moved on. LLL from slot 1 ends with dsp_no 2
    // and an unchanged title, whereas VIEW NEXT would have put the new number there.
    QCOMPARE(program.main->windowTitle(), caption(int(pattern.size()), 0));
    if (shown > 0) {
        QCOMPARE(program.text(1)->text(),
                 SiteRecord::fitField(QStringLiteral("http://slot%1/").arg(shown), 120));
        for (int k = 1; k <= 24; ++k)
            QCOMPARE(program.check(k)->isChecked(), pattern[shown - 1] == 'L' && k == shown);
    } else {
        // Nothing was shown after the update, so the entry stays in the fields, whether it was
        // stored or refused.
        verifyEntryKept(program);
    }
    // Moving on to another record hides an open confirmation form; when no record is shown, the
    // form stays. In the rows without a form, delFormIfCreated() checks that the update did not
    // create one.
    if (delFormOpen)
        QCOMPARE(program.app.del_form()->isVisible(), shown == 0);
    else
        QVERIFY(program.app.delFormIfCreated() == nullptr);
    QVERIFY(program.app.warnings().isEmpty());
}

// The slot displayed before an append is the one a later update writes.
void TestRecordsEditing::appendThenUpdate()
{
    WorkFolder folder;
    folder.writeStandard();
    QByteArray expected = patternFile("LL");
    folder.write(dataName, expected);
    Program program;
    QVERIFY(program.start());
    // VIEW NEXT displays slot 1, which makes it the current slot and ticks box 1.
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    enter(program);
    QTest::mouseClick(program.button(1), Qt::LeftButton);
    // Slot 1's own box is still ticked from its display.
    expected += entered(liveFlags({1, 2, 24}));
    // The file had two live slots and no gap, so the new record is simply appended as slot 3.
    QCOMPARE(folder.read(dataName), expected);
    QCOMPARE(program.app.run.dsp_no, 1);

    program.type(2, QStringLiteral("Second"));
    program.shortcut(Qt::Key_U);
    expected = withSlot(expected, 1, slotBytes(liveFlags(), "http://", "Second"));
    QCOMPARE(folder.read(dataName), expected);
    // After storing slot 1 the update goes on to slot 2 and displays it.
    QCOMPARE(program.app.run.dsp_no, 2);
    QCOMPARE(program.text(2)->text().trimmed(), QStringLiteral("Site 2"));
}

void TestRecordsEditing::deleteConfirm_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("bySpace");
    QTest::addColumn<bool>("written");

    struct Row {
        const char* name;
        const char* pattern;
        int start;
        bool written;
    };
    // Any slot number within the file can be deleted, even a slot already deleted: DL at slot 1 is
    // written again with the entered texts. Only a dsp_no that names no slot is refused.
    static const Row rows[] = {
        {"LLL slot 2", "LLL", 2, true},
        {"L the only slot", "L", 1, true},
        {"DL a deleted slot again", "DL", 1, true},
        {"LL nothing displayed", "LL", 0, false},
        {"empty file, dsp_no 1 after VIEW BACK", "", 1, false},
    };
    // Each kind of request is paired with one way of pressing OK, giving 15 tests for the five
    // rows rather than all 30 combinations.
    const std::pair<const char*, bool> ways[] = {
        {"button", false}, {"shortcut", true}, {"menu", false}};
    for (const Row& row : rows) {
        for (const auto& [request, bySpace] : ways) {
            QTest::addRow("%s / %s, %s", row.name, request, bySpace ? "space" : "click")
                << QByteArray(row.pattern) << row.start << QString::fromLatin1(request) << bySpace
                << row.written;
        }
    }
}

void TestRecordsEditing::deleteConfirm()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, start);
    QFETCH(QString, request);
    QFETCH(bool, bySpace);
    QFETCH(bool, written);

    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile(pattern);
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    program.app.run.dsp_no = start;
    // The entry differs from what the slot holds, so the comparison after OK can tell that a
    // delete stores the texts on screen and not the ones already in the file.
    enter(program);

    deleteRequest(program, request);
    DelForm* form = program.app.del_form();
    QTRY_VERIFY(form->isVisible());
    // The request alone must leave the file untouched.
    QCOMPARE(folder.read(dataName), bytes);
    if (bySpace) {
        // The space goes to whichever widget has the focus, so the test waits until that is OK.
        // Sent earlier, the key could land in the main window, or focusWidget() could still be
        // null.
        QTRY_COMPARE(QApplication::focusWidget(), formButton(program, 1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else {
        QTest::mouseClick(formButton(program, 1), Qt::LeftButton);
    }

    // The texts as shown, under 24 '?'.
    QCOMPARE(folder.read(dataName),
             written ? withSlot(bytes, start, entered(deletedFlags)) : bytes);
    // OK closes the form even when there was no slot to mark; the beep is then the only sign of
    // the refusal.
    QVERIFY(!form->isVisible());
    QCOMPARE(program.app.beepCount(), written ? 0 : 1);
    // After a delete no record is current, so dsp_no returns to 0. A refused delete leaves it
    // alone.
    QCOMPARE(program.app.run.dsp_no, written ? 0 : start);
    // A delete never shortens the file. The slot stays in place under its deleted flags and still
    // counts, ready for an append to reuse it.
    QCOMPARE(program.app.run.rec_count, int(pattern.size()));
    QCOMPARE(program.main->windowTitle(), caption(int(pattern.size()), 0));
    if (written)
        verifyCleared(program);
    else
        verifyEntryKept(program);
    QVERIFY(program.app.warnings().isEmpty());
}

// OK marks the slot displayed when it is pressed, not the one displayed at the request.
void TestRecordsEditing::deleteWhileBrowsing()
{
    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile("LLL");
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QTest::mouseClick(program.button(4), Qt::LeftButton);
    // Moves from slot 1 to slot 2 while the form still waits for an answer. Unlike an update that
    // moves on, VIEW NEXT leaves the form open.
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QCOMPARE(program.app.run.dsp_no, 2);
    QVERIFY(program.app.del_form()->isVisible());
    QTest::mouseClick(formButton(program, 1), Qt::LeftButton);
    // Nothing was typed, so slot 2 keeps the texts it was displayed with and only its flags
    // change.
    QCOMPARE(folder.read(dataName),
             withSlot(bytes, 2, slotBytes(deletedFlags, "http://slot2/", "Site 2", "live")));
    QCOMPARE(program.app.run.dsp_no, 0);
    // The title still names slot 2, although dsp_no is already 0.
    QCOMPARE(program.main->windowTitle(), caption(3, 2));

    // Deleted slot 2 is passed over; the next append takes it.
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    // With dsp_no back at 0, VIEW NEXT starts again from the beginning of the file instead of
    // going on from slot 2.
    QCOMPARE(program.app.run.dsp_no, 1);
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QCOMPARE(program.app.run.dsp_no, 3);
}

void TestRecordsEditing::delFormModes()
{
    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile("LL");
    folder.write(dataName, bytes);
    Program program;
    QVERIFY(program.start());
    // Makes slot 1 current, so the checks below can tell that dismissing the form keeps dsp_no at
    // 1.
    QTest::mouseClick(program.button(2), Qt::LeftButton);

    QTest::mouseClick(program.button(4), Qt::LeftButton);
    DelForm* form = program.app.del_form();
    QTRY_VERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("DELETE"));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Do you want to DELETE ?"));
    QCOMPARE(formButton(program, 1)->text(), QStringLiteral("OK"));
    QCOMPARE(formButton(program, 2)->text(), QStringLiteral("CANCEL"));
    QCOMPARE(formButton(program, 3)->text(), QStringLiteral("DELETE OK!."));
    // OK and "DELETE OK!." occupy the same place. Exactly one of them may be visible, and the
    // form's mode decides which.
    QCOMPARE(formButton(program, 1)->geometry(), formButton(program, 3)->geometry());
    QVERIFY(formButton(program, 1)->isVisible());
    QVERIFY(!formButton(program, 3)->isVisible());
    QVERIFY(!form->isFileMode());

    // CANCEL only hides it.
    QTest::mouseClick(formButton(program, 2), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(program.app.run.dsp_no, 1);

    // After file mode was cancelled, or closed from its frame, DELETE shows OK again.
    for (bool byCloseBox : {false, true}) {
        // File mode swaps OK for the other button. Both ways of leaving it are tried, since a mode
        // left over from here would make the next record delete show the wrong button.
        form->showFileMode();
        QVERIFY(form->isVisible());
        QVERIFY(!formButton(program, 1)->isVisible());
        QVERIFY(formButton(program, 3)->isVisible());
        if (byCloseBox)
            form->close();
        else
            QTest::mouseClick(formButton(program, 2), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        // Closing the form only hides it: the same object must come back, or the pointer held here
        // would no longer be the program's form.
        QCOMPARE(program.app.del_form(), form);
        program.shortcut(Qt::Key_D);
        QTRY_VERIFY(form->isVisible());
        QVERIFY(formButton(program, 1)->isVisible());
        QVERIFY(!formButton(program, 3)->isVisible());
    }

    // The close box in record mode acts as CANCEL.
    form->close();
    QVERIFY(!form->isVisible());
    QCOMPARE(program.app.del_form(), form);
    QCOMPARE(program.app.run.dsp_no, 1);
    // However often the form was opened and dismissed, in either mode, nothing was written and no
    // beep sounded.
    QCOMPARE(folder.read(dataName), bytes);
    QCOMPARE(program.app.beepCount(), 0);
}

QTEST_MAIN(TestRecordsEditing)
#include "tst_records_editing.moc"
