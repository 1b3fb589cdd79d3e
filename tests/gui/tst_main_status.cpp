// main's status line: what a command did that the window shows nowhere else, and a data file
// whose length is not a whole number of slots; FIND following writes made in main.

#include "commands/slot_table_model.h"
#include "commands/undo.h"
#include "gui_fixture.h"
#include "ui/environment/envcont.h"
#include "ui/export/bookmark_dialog.h"
#include "ui/find/find_window.h"
#include "ui/main/del_form.h"
#include "ui/main/main_window.h"
#include "ui/main/site_opener.h"

#include <QMessageBox>
#include <QRadioButton>

using namespace fixture;

namespace {

QPushButton* buttonOf(QWidget* window, int k)
{
    return window->findChild<QPushButton*>(QStringLiteral("Command%1").arg(k));
}

QStringList visibleWarnings()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("warning") && w->isVisible())
            texts.append(static_cast<QMessageBox*>(w)->text());
    }
    return texts;
}

} // namespace

class TestMainStatus : public QObject {
    Q_OBJECT
private slots:
    void recordCommandsAreSaid();
    void generateSaysWhatItWrote_data();
    void generateSaysWhatItWrote();
    void shortTailIsSaidOnce_data();
    void shortTailIsSaidOnce();
    void findFollowsWritesInMain();
    void findSearchesTheFileSetDataOpens();
    void folderWithoutProgramFilesIsSaidOnce();
    void helpMenu();
};

// DELETE, then UNDO and REDO of it; a RESTORE from FIND undone: each says what the slot is now.
void TestMainStatus::recordCommandsAreSaid()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    Program program;
    QVERIFY(program.start());
    QCOMPARE(program.main->statusText(), QString());

    program.shortcut(Qt::Key_N);
    program.shortcut(Qt::Key_N);
    QCOMPARE(program.app.run.dsp_no, 2);
    program.shortcut(Qt::Key_D);
    QTest::mouseClick(buttonOf(program.app.del_form(), 1), Qt::LeftButton); // OK
    QCOMPARE(program.main->statusText(), QStringLiteral("RECORD DELETE: slot 2 is deleted"));
    program.shortcut(Qt::Key_R);
    QCOMPARE(program.main->statusText(), QStringLiteral("RECORD UNDO: slot 2 is back as it was"));
    program.main->activateWindow();
    QTest::keyClick(program.text(1), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(program.main->statusText(), QStringLiteral("RECORD REDO: slot 2 is deleted again"));
    QCOMPARE(
        folder.read(QStringLiteral("sites.dat")),
        withSlot(patternFile("LL"), 2, slotBytes(deletedFlags, "http://slot2/", "Site 2", "live")));

    // RESTORE as FIND presents it in main, then its undo: the entry shown is deleted again.
    program.main->present(commands::restore(program.app.run, 2));
    QCOMPARE(program.main->statusText(), QStringLiteral("RESTORE: slot 2 is live again"));
    QVERIFY(program.check(2)->isChecked());
    program.shortcut(Qt::Key_R);
    QCOMPARE(program.main->statusText(), QStringLiteral("RECORD UNDO: slot 2 is deleted again"));
    QCOMPARE(program.app.run.dsp_no, 2);
    QVERIFY(!program.check(2)->isChecked());

    program.shortcut(Qt::Key_R);
    program.shortcut(Qt::Key_R);
    program.shortcut(Qt::Key_R);
    QCOMPARE(program.main->statusText(), QStringLiteral("There is no record write to undo"));

    // Every write taken back, slot 2 is live: APPEND at the end says where it went.
    program.type(1, QStringLiteral("http://new/"));
    program.shortcut(Qt::Key_A);
    QCOMPARE(program.main->statusText(), QStringLiteral("RECORD APPEND: slot 3 is written"));
}

void TestMainStatus::generateSaysWhatItWrote_data()
{
    QTest::addColumn<bool>("leaveOutDeleted");
    QTest::addColumn<QString>("said");
    QTest::newRow("every slot") << false << QStringLiteral("Wrote 1,204 entries to BookMark.htm");
    QTest::newRow("deleted left out")
        << true << QStringLiteral("Wrote 1,203 entries to BookMark.htm");
}

void TestMainStatus::generateSaysWhatItWrote()
{
    QFETCH(bool, leaveOutDeleted);
    QFETCH(QString, said);

    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"),
                 patternSlot('L', 1).repeated(1203) + patternSlot('D', 1204));
    Program program;
    QVERIFY(program.start());
    BookMarkF* dialog = program.app.bookmark();
    dialog->findChild<QCheckBox*>(QStringLiteral("Check2"))->setChecked(leaveOutDeleted);
    QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton); // GENERATE BOOKMARK FILE
    QVERIFY(!dialog->isVisible());
    QCOMPARE(program.main->statusText(), said);
    QCOMPARE(QFile::exists(folder.path(QStringLiteral("BookMark.htm"))), true);
}

void TestMainStatus::shortTailIsSaidOnce_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("recCount");
    QTest::addColumn<QString>("said");
    QTest::newRow("whole slots") << 768 << 2 << QString();
    QTest::newRow("501 bytes") << 501 << 1
                               << QStringLiteral("Data file \"sites.dat\": the last 117 bytes "
                                                 "fill no slot; they are kept as they are and "
                                                 "not shown");
    QTest::newRow("700 bytes") << 700 << 2
                               << QStringLiteral("Data file \"sites.dat\": slot 2 holds only 316 "
                                                 "of its 384 bytes; it reads as filled up with "
                                                 "spaces");
}

void TestMainStatus::shortTailIsSaidOnce()
{
    QFETCH(int, length);
    QFETCH(int, recCount);
    QFETCH(QString, said);

    WorkFolder folder;
    folder.writeStandard();
    const QByteArray bytes = patternFile("LL").left(length);
    folder.write(QStringLiteral("sites.dat"), bytes);
    Program program;
    QVERIFY(program.start());
    QCOMPARE(program.app.run.rec_count, recCount);
    QCOMPARE(program.main->statusText(), said);
    QCOMPARE(visibleWarnings(), QStringList());
    // Once: the next command's word replaces it, and the file is as it was.
    program.shortcut(Qt::Key_N);
    program.shortcut(Qt::Key_R);
    QCOMPARE(program.main->statusText(), QStringLiteral("There is no record write to undo"));
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), bytes);
}

// With FIND open behind main, an append and a deletion show in its table without FIND being
// raised.
void TestMainStatus::findFollowsWritesInMain()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_F);
    FindWindow* find = program.app.find();
    QTRY_VERIFY(!find->searchPending());
    QCOMPARE(find->model()->rowCount(), 2);
    program.main->raise();

    program.type(1, QStringLiteral("http://third/"));
    program.action("file_append")->trigger();
    QVERIFY2(program.app.warnings().isEmpty(), qPrintable(program.app.warnings().join(u'\n')));
    QCOMPARE(program.main->statusText(), QStringLiteral("RECORD APPEND: slot 3 is written"));
    QCOMPARE(program.app.run.rec_count, 3);
    QTRY_VERIFY(!find->searchPending());
    QTRY_COMPARE(find->model()->rowCount(), 3);

    program.action("niew_n")->trigger();
    program.action("file_delete")->trigger();
    QTest::mouseClick(buttonOf(program.app.del_form(), 1), Qt::LeftButton);
    QCOMPARE(program.main->statusText(), QStringLiteral("RECORD DELETE: slot 1 is deleted"));
    // The deleted entry leaves the list of live entries at once, or is shown deleted.
    bool slot1Live = false;
    for (int row = 0; row < find->model()->rowCount(); ++row) {
        const SlotTableModel::Row& shown = find->model()->rowAt(row);
        if (shown.slot == 1)
            slot1Live = !shown.deleted;
    }
    QVERIFY(!slot1Live);
}

// SET DATA to an environment with another data file: FIND, open, lists that file's entries.
void TestMainStatus::findSearchesTheFileSetDataOpens()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("env.dat"),
                 envDat(1, {}, {QStringLiteral("sites.dat"), QStringLiteral("two.dat")}));
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    folder.write(QStringLiteral("two.dat"), patternFile("LLLD"));
    Program program;
    QVERIFY(program.start());
    program.action("view_find")->trigger();
    FindWindow* find = program.app.find();
    QTRY_VERIFY(!find->searchPending());
    QCOMPARE(find->model()->rowCount(), 2);

    EnvCont* env = program.app.envcont();
    env->initenv();
    QTest::mouseClick(env->findChild<QRadioButton*>(QStringLiteral("Option2")), Qt::LeftButton);
    QTest::mouseClick(env->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(program.app.run.data_file, QStringLiteral("two.dat"));
    QTRY_VERIFY(!find->searchPending());
    QTRY_COMPARE(find->model()->rowCount(), 3);
}

// A folder with none of the program's files: one warning that names the folder and the sample,
// in place of one for each missing file.
void TestMainStatus::folderWithoutProgramFilesIsSaidOnce()
{
    WorkFolder folder;
    Program program;
    QVERIFY(program.start());
    const QStringList warnings = program.app.warnings();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].startsWith(QStringLiteral("The folder \"%1\" holds none of FELDO "
                                                   "ZORVAL's files")
                                        .arg(QDir::currentPath())),
             qPrintable(warnings[0]));
    QVERIFY(warnings[0].contains(QStringLiteral("zorval-desktop")));
    QVERIFY(warnings[0].contains(QStringLiteral("/sample/* .")));
    // Nothing was created.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

// MANUAL opens the manual in the desktop's viewer, or says that none is installed (as here: the
// test program stands where no manual is beside it); ABOUT names the version, the folder and the
// data file.
void TestMainStatus::helpMenu()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("L"));
    Program program;
    QVERIFY(program.start());
    QList<QUrl> opened;
    const SiteOpener saved = siteOpener();
    siteOpener() = [&opened](const QUrl& url) {
        opened.append(url);
        return true;
    };
    program.action("help_manual")->trigger();
    siteOpener() = saved;
    const QString manual = MainWindow::installedManual();
    if (manual.isEmpty()) {
        QCOMPARE(opened, QList<QUrl>());
        QCOMPARE(program.app.warnings(),
                 QStringList{QStringLiteral(
                     "The manual is not installed; \"man zorval\" describes the program")});
    } else {
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
    }

    program.action("help_about")->trigger();
    QMessageBox* about = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("about") && w->isVisible())
            about = qobject_cast<QMessageBox*>(w);
    }
    QVERIFY(about);
    const QString text = about->text();
    QVERIFY2(text.contains(QStringLiteral("FELDO ZORVAL</b> 1.22")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("MIT")), qPrintable(text));
    QVERIFY2(text.contains(QDir::currentPath().toHtmlEscaped()), qPrintable(text));
    QVERIFY2(text.contains(folder.path(QStringLiteral("sites.dat")).toHtmlEscaped()),
             qPrintable(text));
}

QTEST_MAIN(TestMainStatus)
#include "tst_main_status.moc"
