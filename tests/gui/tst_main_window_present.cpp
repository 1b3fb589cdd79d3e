// The main window presents a record command's outcome: the warning composed from the error data,
// the beep, the record shown, the caption, the cleared entry and the delete question closed.

#include "commands/messages.h"
#include "gui_fixture.h"
#include "ui/main/del_form.h"

#include <QApplication>
#include <QMessageBox>

using namespace fixture;

namespace {

// Looks among the top-level windows, since a message box is a window of its own, and returns null
// when no visible one carries the name. The visibility test keeps a box that was already dismissed
// from counting.
QMessageBox* warningBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("warning") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    }
    return nullptr;
}

// Ticks categories 1 and 3; the flags are given for three categories only, and the rest must show
// as not ticked.
SiteRecord shownRecord()
{
    SiteRecord record;
    record.setFlags(QStringLiteral("@.@"));
    record.setAddress(QStringLiteral("http://shown/"));
    record.setHpName(QStringLiteral("Shown"));
    record.setComment(QStringLiteral("c"));
    return record;
}

} // namespace

// Hands a hand-built RecordOutcome to present() and checks each part of the window, including
// those the outcome leaves alone. No record command produces the result, so a failure points at
// the presenting code.
class TestMainWindowPresent : public QObject {
    Q_OBJECT
private slots:
    void present_data();
    void present();
};

void TestMainWindowPresent::present_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addRow("error") << QStringLiteral("error");
    QTest::addRow("beep") << QStringLiteral("beep");
    QTest::addRow("show") << QStringLiteral("show");
    QTest::addRow("show caption") << QStringLiteral("show caption");
    QTest::addRow("clear") << QStringLiteral("clear");
    QTest::addRow("empty clear close") << QStringLiteral("empty clear close");
}

void TestMainWindowPresent::present()
{
    QFETCH(QString, outcome);
    // Each word of the row's text switches on one field of the outcome: "show caption" sets shown
    // and refreshCaption and leaves the others off.
    const QStringList parts = outcome.split(QLatin1Char(' '));
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    Program program;
    QVERIFY(program.start());
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    // The question has to be open beforehand, or a row that must leave it open could not be told
    // from one that closes it.
    QTest::mouseClick(program.button(4), Qt::LeftButton); // the delete question is up
    QVERIFY(program.app.del_form()->isVisible());
    program.type(1, QStringLiteral("http://typed/"));
    program.type(2, QStringLiteral("typed"));
    // Box 5 is not among the categories of shownRecord(), so showing that record has to clear this
    // tick as well.
    QTest::mouseClick(program.check(5), Qt::LeftButton);
    // Set behind the window's back, so the title stays out of date until a refresh. The title
    // saved next is therefore the one expected when refreshCaption is off.
    program.app.run.dsp_no = 2;
    const QString title = program.main->windowTitle();

    RecordOutcome result;
    CommandError error;
    error.kind = CommandError::Kind::DataFileReadOnly;
    error.path = QStringLiteral("sites.dat");
    if (parts.contains(QStringLiteral("error")))
        result.error = error;
    result.beep = parts.contains(QStringLiteral("beep"));
    if (parts.contains(QStringLiteral("show")))
        result.shown = shownRecord();
    result.refreshCaption = parts.contains(QStringLiteral("caption"));
    result.emptyTexts = parts.contains(QStringLiteral("empty"));
    result.clearEntry = parts.contains(QStringLiteral("clear"));
    result.closeDeleteQuestion = parts.contains(QStringLiteral("close"));

    program.main->present(result);

    if (result.error) {
        // A single warning is expected, with the text that messages::text() composes from the
        // error's kind and path.
        QCOMPARE(program.app.warnings(), QStringList{messages::text(error)});
        QMessageBox* box = warningBox();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Data file \"sites.dat\" is open read-only; nothing "
                                             "was written"));
    } else {
        QVERIFY(program.app.warnings().isEmpty());
        QVERIFY(!warningBox());
    }
    QCOMPARE(program.app.beepCount(), result.beep ? 1 : 0);
    // REC:2 comes from the two slots of the "LL" file, DSP:2 from the number set above.
    QCOMPARE(program.main->windowTitle(),
             result.refreshCaption ? QStringLiteral("FELDO ZORVAL    Ver1.22       REC:2   DSP:2")
                                   : title);
    QCOMPARE(program.app.del_form()->isVisible(), !result.closeDeleteQuestion);
    if (result.clearEntry) {
        QCOMPARE(program.text(1)->text(), QStringLiteral("http://"));
        QCOMPARE(program.text(2)->text(), QString());
        for (int k = 1; k <= 24; ++k)
            QVERIFY(!program.check(k)->isChecked());
    } else if (result.shown) {
        QCOMPARE(program.text(1)->text(), result.shown->address);
        QCOMPARE(program.text(2)->text(), result.shown->hp_name);
        QCOMPARE(program.text(3)->text(), result.shown->comment);
        for (int k = 1; k <= 24; ++k)
            QCOMPARE(program.check(k)->isChecked(), k == 1 || k == 3);
    } else {
        // The error, beep and other rows without a record or a clear must keep what the user typed
        // and ticked.
        QCOMPARE(program.text(1)->text(), QStringLiteral("http://typed/"));
        QCOMPARE(program.text(2)->text(), QStringLiteral("typed"));
        QVERIFY(program.check(5)->isChecked());
    }
}

QTEST_MAIN(TestMainWindowPresent)
#include "tst_main_window_present.moc"
