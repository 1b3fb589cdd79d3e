// The environment dialog and the category editor through their real controls: SET DATA, RELOAD
// DATA, CANCEL, the modes and the close box; the live mirror, DATA RELOAD and DATA SAVE; and the
// file failures, each leaving every stored byte as it was.

#include "gui_fixture.h"
#include "store/data_file.h"
#include "ui/environment/envcont.h"
#include "ui/environment/item_editor.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <csignal>
#include <sys/resource.h>

using namespace fixture;

namespace {

// This is the whole title expected after SET DATA. It is compared for equality, so a title that
// still carries record counts fails.
const QString setDataCaption = QStringLiteral("FELDO ZORVAL    Ver1.2");

// The expected contents of an item entry file as 25 lines: the title at index 0, then category k
// at index k. So expected[7] is category 7, although the editor keeps the title in box 25.
QStringList names(const QString& title, const QString& prefix)
{
    QStringList values{title};
    for (int k = 1; k <= 24; ++k)
        values << QStringLiteral("%1%2").arg(prefix).arg(k);
    return values;
}

// The action is found by object name below the main window and must exist there, since the result
// is used without a check.
void trigger(Program& program, const char* action)
{
    program.main->findChild<QAction*>(QLatin1String(action))->trigger();
}

// Goes through the menu action rather than show(), so the refresh of the option captions that
// comes with opening the dialog runs as well.
EnvCont* openEnv(Program& program)
{
    trigger(program, "initenv");
    return program.app.envcont();
}

// Opening the editor is not passive: it reads the current item entry file again and puts those
// names into both the editor and the main window, over unsaved edits.
ItemEditor* openItem(Program& program)
{
    trigger(program, "item_change");
    return program.app.item();
}

// In the environment dialog boxes 1 to 8 hold the item entry files of slots 1 to 8 and boxes 9 to
// 16 their data files, so box 10 is slot 2's data file. In the item editor boxes 1 to 24 are the
// categories and box 25 the title.
QLineEdit* box(QWidget* window, int k)
{
    return window->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(k));
}

// Gives null when the name is wrong or the widget is not a T. A push button is assumed, so option
// buttons and labels must name their type.
template <typename T = QPushButton> T* control(QWidget* window, const QString& name)
{
    return window->findChild<T*>(name);
}

// Sends a real mouse click. A missing widget fails the test, but QVERIFY2 returns from this helper
// alone and the caller runs on.
void click(QWidget* window, const char* name)
{
    auto* widget = window->findChild<QAbstractButton*>(QLatin1String(name));
    QVERIFY2(widget, name);
    // An option button takes clicks on its indicator and caption only, and a caption may be short.
    const QPoint at = qobject_cast<QRadioButton*>(widget) ? QPoint(4, widget->height() / 2)
                                                          : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// Replaces a box's text the way a user does: select all, type over it.
void retype(QLineEdit* edit, const QString& text)
{
    // The box is emptied by a key of its own because typing an empty text sends no keys:
    // retype(box, QString()) has to leave the box empty, not selected.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A full disk for the writes made while it lives: files may grow to `bytes` only.
class FileSizeLimit {
public:
    // Lowers the limit for the whole process, so an instance should live just around the click
    // whose write must fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error the program can report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the old values keeps the hard limit as it was. With the soft limit alone
        // lowered, the destructor may raise it again without privileges.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The size limit goes back before the signal handler, so there is no moment with the low limit
    // in force and the fatal default action restored.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limits found at construction, put back by the destructor.
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Two environments: slot 1 (env001.zvl, sites.dat, current) and slot 2 (env002.zvl, two.dat).
void writeTwoEnvironments(const WorkFolder& folder)
{
    // Slot 2 gets no data file here, so its box 10 starts empty and tests type into it without
    // clearing it. The empty item list leaves the slots with numbered names, such as env003.zvl in
    // box 3.
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    folder.write(QStringLiteral("env001.zvl"),
                 itemFile(QStringLiteral("One"), QStringLiteral("a")));
    folder.write(QStringLiteral("env002.zvl"),
                 itemFile(QStringLiteral("Two"), QStringLiteral("b")));
    // One live slot, which gives a record count of 1 after start-up. This makes four files in the
    // folder, the number the write failure test counts at its end.
    folder.write(QStringLiteral("sites.dat"), slotBytes(liveFlags({1}), "http://a/"));
}

} // namespace

// Each test sets up a folder of its own, fills it, and then starts a Program there, because
// start-up already reads the environment and its files. Warnings add up over the life of that
// Program, so the expected counts are running totals.
class TestEnvironment : public QObject {
    Q_OBJECT
private slots:
    void setDataRewritesEnvDatFromUnsavedEdits();
    void setDataOnCurrentSlot();
    void reloadDataSelectsStoredSlotKeepsEnvNo();
    void selectWithEnvNoZeroChangesNothing();
    void cancelKeepsEditsAndCaptionsFollowFiles();
    void mirrorFollowsEachKeystroke();
    void dataSaveWritesMainWindowValues();
    void lockedModeShowsOnlyOk();
    void closeBoxesKeepEverything();
    // Qt Test pairs this with the function of the same name without _data and runs that one once
    // per row.
    void setDataRefusedForUnusableDataFile_data();
    void setDataRefusedForUnusableDataFile();
    void setDataWithMissingItemFile();
    void missingItemFileInEditorCanBeSaved();
    void dataSaveRefusedAfterReloadChangedItemFile();
    void writeFailuresLeaveFilesUnchanged_data();
    void writeFailuresLeaveFilesUnchanged();
};

// SET DATA takes what stands in the dialog's boxes, saved or not: it writes them to env.dat, makes
// the chosen slot current and starts the main window afresh.
void TestEnvironment::setDataRewritesEnvDatFromUnsavedEdits()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    folder.write(QStringLiteral("typed.zvl"),
                 itemFile(QStringLiteral("Typed"), QStringLiteral("t")));
    Program program;
    program.start();
    // A ticked category and a typed name are left in the main window so that the checks below can
    // see SET DATA clear them.
    program.check(3)->setChecked(true);
    QTest::keyClicks(program.text(2), QStringLiteral("name"));

    EnvCont* env = openEnv(program);
    QVERIFY(env->isVisible());
    retype(box(env, 2), QStringLiteral("typed.zvl"));
    QTest::keyClicks(box(env, 10), QStringLiteral("two.dat"));
    // Slot 8 is not the one selected. Its name must still reach env.dat, since the whole table is
    // written and not just the chosen slot.
    QTest::keyClicks(box(env, 16), QStringLiteral("eight.dat"));
    click(env, "Option2");
    QVERIFY(control<QRadioButton>(env, QStringLiteral("Option2"))->isChecked());
    click(env, "Command1");

    // The position in each list is the slot: eight.dat stands eighth, after five empty names for
    // slots 3 to 7.
    QCOMPARE(folder.read(QStringLiteral("env.dat")),
             envDat(2, {QStringLiteral("env001.zvl"), QStringLiteral("typed.zvl")},
                    {QStringLiteral("sites.dat"),
                     QStringLiteral("two.dat"),
                     {},
                     {},
                     {},
                     {},
                     {},
                     QStringLiteral("eight.dat")}));
    const RunState& run = program.app.run;
    QCOMPARE(run.env_no, 2);
    QCOMPARE(run.item_file, QStringLiteral("typed.zvl"));
    QCOMPARE(run.data_file, QStringLiteral("two.dat"));
    // two.dat did not exist before. SET DATA creates it empty and opens it, hence no records and
    // nothing displayed.
    QCOMPARE(run.data_handle.path(), QStringLiteral("two.dat"));
    QCOMPARE(run.rec_count, 0);
    QCOMPARE(run.dsp_no, 0);
    QCOMPARE(folder.read(QStringLiteral("two.dat")), QByteArray());
    QCOMPARE(program.text(4)->text(), QStringLiteral("Typed"));
    for (int k = 1; k <= 24; ++k) {
        // The captions come from typed.zvl, the name typed into box 2, and not from the env002.zvl
        // it replaced.
        QCOMPARE(program.check(k)->text(), QStringLiteral("t%1").arg(k));
        QVERIFY(!program.check(k)->isChecked());
    }
    QCOMPARE(program.text(1)->text(), QStringLiteral("http://"));
    QCOMPARE(program.text(2)->text(), QString());
    QCOMPARE(program.main->windowTitle(), setDataCaption);
    QVERIFY(env->isHidden());
    QVERIFY(program.app.warnings().isEmpty());
}

// Choosing the slot already in use still rewrites env.dat, opens the data file again and resets
// the display.
void TestEnvironment::setDataOnCurrentSlot()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    // Only the last character of line 1 counts: this names slot 1, and SET DATA writes "= 1".
    QByteArray env = envDat(1, {}, {QStringLiteral("sites.dat")});
    // The digit goes in before the first line end, so a line ending in "= 1" now ends in "= 11".
    // Its last character is still 1, and the rewrite must bring back the single digit.
    env.insert(env.indexOf("\r\n"), '1');
    folder.write(QStringLiteral("env.dat"), env);
    folder.write(QStringLiteral("sites.dat"),
                 slotBytes(liveFlags({1}), "http://a/") + slotBytes(liveFlags(), "http://b/"));
    Program program;
    program.start();
    program.app.run.dsp_no = 2; // as after browsing to the second slot

    click(openEnv(program), "Command1");
    QCOMPARE(folder.read(QStringLiteral("env.dat")), envDat(1, {}, {QStringLiteral("sites.dat")}));
    QCOMPARE(program.app.run.env_no, 1);
    // Back from 2 to 0: the position in the old display does not survive, even though the file is
    // the same and its two records are counted again.
    QCOMPARE(program.app.run.dsp_no, 0);
    QCOMPARE(program.app.run.rec_count, 2);
    // The program already holds sites.dat when it opens it again. Its own earlier hold must not
    // make the file look in use, which would show as a read-only handle or a warning.
    QVERIFY(program.app.run.data_handle.isOpen());
    QVERIFY(!program.app.run.data_handle.isReadOnly());
    QCOMPARE(program.text(1)->text(), QStringLiteral("http://"));
    QCOMPARE(program.main->windowTitle(), setDataCaption);
    QVERIFY(program.app.warnings().isEmpty());
}

// RELOAD DATA changes the names but does not switch over: the selected slot's file names become
// current while the environment number, the open data file and the main window stay as they were.
void TestEnvironment::reloadDataSelectsStoredSlotKeepsEnvNo()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    Program program;
    program.start();
    // Start-up leaves env_no at 0. SET DATA makes it 1, which the last part of this test needs for
    // the editor to choose a slot.
    click(openEnv(program), "Command1");
    QCOMPARE(program.app.run.env_no, 1);

    EnvCont* env = openEnv(program);
    retype(box(env, 3), QStringLiteral("typed.zvl"));
    // env.dat changes behind the open dialog, and slot 3 has an unsaved edit. RELOAD DATA must
    // drop the edit and show the file's names.
    folder.write(QStringLiteral("env.dat"),
                 envDat(3, {}, {QStringLiteral("sites.dat"), {}, QStringLiteral("three.dat")}));
    click(env, "Command2");

    QVERIFY(env->isVisible());
    QVERIFY(control<QRadioButton>(env, QStringLiteral("Option3"))->isChecked());
    QCOMPARE(box(env, 3)->text(), QStringLiteral("env003.zvl"));
    QCOMPARE(box(env, 11)->text(), QStringLiteral("three.dat"));
    const RunState& run = program.app.run;
    QCOMPARE(run.env_no, 1);
    QCOMPARE(run.item_file, QStringLiteral("env003.zvl"));
    QCOMPARE(run.data_file, QStringLiteral("three.dat"));
    // data_file already says three.dat while the handle is still on sites.dat. The two agree again
    // only once a slot is really set.
    QCOMPARE(run.data_handle.path(), QStringLiteral("sites.dat"));
    QCOMPARE(program.text(4)->text(), QStringLiteral("One"));
    QCOMPARE(program.main->windowTitle(), setDataCaption);
    // Naming a data file by RELOAD DATA must not create it, unlike SET DATA.
    QVERIFY(!folder.exists(QStringLiteral("three.dat")));

    // With env_no 1, the editor's select_env_slot takes slot 1's names back.
    ItemEditor* item = openItem(program);
    // run is a reference, so it shows the state after the editor was opened.
    QCOMPARE(run.item_file, QStringLiteral("env001.zvl"));
    QCOMPARE(run.data_file, QStringLiteral("sites.dat"));
    QCOMPARE(control<QLabel>(item, QStringLiteral("Label1"))->text(),
             QStringLiteral("ENVIRONMENT NUMBER :  env001.zvl"));
}

// With env_no still 0 after start-up, opening the editor must not pick names from the dialog's
// table.
void TestEnvironment::selectWithEnvNoZeroChangesNothing()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    Program program;
    program.start();
    EnvCont* env = openEnv(program);
    click(env, "Option2");
    // Both edits are bait: CANCEL leaves them in the dialog, so a wrong choice of slot would show
    // as other.zvl or as slot 2's names.
    retype(box(env, 1), QStringLiteral("other.zvl"));
    click(env, "Command3");

    ItemEditor* item = openItem(program);
    QCOMPARE(program.app.run.env_no, 0);
    QCOMPARE(program.app.run.item_file, QStringLiteral("env001.zvl"));
    QCOMPARE(program.app.run.data_file, QStringLiteral("sites.dat"));
    QCOMPARE(control<QLabel>(item, QStringLiteral("Label1"))->text(),
             QStringLiteral("ENVIRONMENT NUMBER :  env001.zvl"));
    QCOMPARE(control<QLabel>(item, QStringLiteral("Label2"))->text(),
             QStringLiteral("DATA SAVE NAME :  sites.dat"));
    QCOMPARE(box(item, 25)->text(), QStringLiteral("One"));
    QCOMPARE(box(item, 24)->text(), QStringLiteral("a24"));
}

void TestEnvironment::cancelKeepsEditsAndCaptionsFollowFiles()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    // The title starts with two blanks, and the option caption is expected without them.
    folder.write(QStringLiteral("env002.zvl"),
                 itemFile(QStringLiteral("  Two"), QStringLiteral("b")));
    folder.write(QStringLiteral("three.zvl"), itemFile(QStringLiteral("Three")));
    const QByteArray envBytes = folder.read(QStringLiteral("env.dat"));
    Program program;
    program.start();
    EnvCont* env = openEnv(program);
    QCOMPARE(control<QRadioButton>(env, QStringLiteral("Option1"))->text(), QStringLiteral("One"));
    QCOMPARE(control<QRadioButton>(env, QStringLiteral("Option2"))->text(), QStringLiteral("Two"));
    // Slots without a readable item entry file keep their placeholder.
    QCOMPARE(control<QRadioButton>(env, QStringLiteral("Option3"))->text(),
             QStringLiteral("ENV003 FILE"));
    QCOMPARE(control<QRadioButton>(env, QStringLiteral("Option8"))->text(),
             QStringLiteral("ENV008 FILE"));

    retype(box(env, 3), QStringLiteral("three.zvl"));
    click(env, "Option3");
    click(env, "Command3");
    QVERIFY(env->isHidden());
    QCOMPARE(box(env, 3)->text(), QStringLiteral("three.zvl"));
    // The table's arrays count from 0 and selected_slot from 1, so slot 3 is item_name[2].
    QCOMPARE(env->table().item_name[2], QStringLiteral("three.zvl"));
    QCOMPARE(env->table().selected_slot, 3);
    QCOMPARE(folder.read(QStringLiteral("env.dat")), envBytes);

    // Captions are read from the named files when the dialog opens, so slot 3 now shows the title
    // of three.zvl in place of its placeholder.
    openEnv(program);
    QCOMPARE(box(env, 3)->text(), QStringLiteral("three.zvl"));
    QCOMPARE(control<QRadioButton>(env, QStringLiteral("Option3"))->text(),
             QStringLiteral("Three"));
    QVERIFY(program.app.warnings().isEmpty());
}

void TestEnvironment::mirrorFollowsEachKeystroke()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    Program program;
    program.start();
    // Ticked beforehand to show that the mirror changes a category's caption and leaves its check
    // mark alone.
    program.check(7)->setChecked(true);
    ItemEditor* item = openItem(program);
    QVERIFY(item->isVisible());
    QCOMPARE(box(item, 7)->text(), QStringLiteral("a7"));

    QLineEdit* text7 = box(item, 7);
    QTest::keyClick(text7, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text7, Qt::Key_Backspace);
    // Emptying the box must reach the main window too, not just added characters.
    QCOMPARE(program.check(7)->text(), QString());
    QString typed;
    // One key at a time with a comparison after each, so a mirror that caught up only at the end
    // would fail. The comma and the blank must come through like letters.
    for (QChar c : QStringLiteral("News, daily")) {
        QTest::keyClicks(text7, QString(c));
        typed += c;
        QCOMPARE(program.check(7)->text(), typed);
    }
    QVERIFY(program.check(7)->isChecked());
    QCOMPARE(program.check(6)->text(), QStringLiteral("a6"));

    // A loaded value is shown from its first character; End goes to its end.
    QTest::keyClick(box(item, 25), Qt::Key_End);
    QTest::keyClicks(box(item, 25), QStringLiteral("!"));
    QCOMPARE(program.text(4)->text(), QStringLiteral("One!"));
    // One way only: typing into the main window does not come back.
    QTest::keyClick(program.text(4), Qt::Key_End);
    QTest::keyClicks(program.text(4), QStringLiteral("?"));
    QCOMPARE(box(item, 25)->text(), QStringLiteral("One!"));

    // DATA RELOAD puts the file's names back into both windows, the title typed in main too.
    click(item, "Command2");
    QCOMPARE(box(item, 7)->text(), QStringLiteral("a7"));
    QCOMPARE(program.check(7)->text(), QStringLiteral("a7"));
    QCOMPARE(program.text(4)->text(), QStringLiteral("One"));
    QVERIFY(item->isVisible());
}

// DATA SAVE takes its values from the main window, not from the editor's boxes. The two differ
// here in the title alone, because typing in the main window is not mirrored back.
void TestEnvironment::dataSaveWritesMainWindowValues()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    Program program;
    program.start();
    ItemEditor* item = openItem(program);
    QTest::keyClick(box(item, 7), Qt::Key_End);
    QTest::keyClicks(box(item, 7), QStringLiteral("X"));
    retype(box(item, 3), QString());
    QTest::keyClick(program.text(4), Qt::Key_End);
    QTest::keyClicks(program.text(4), QStringLiteral(" typed in main"));
    QCOMPARE(box(item, 25)->text(), QStringLiteral("One"));
    click(item, "Command1");

    // Two edits made in the editor arrive by way of the mirror: category 7 with an X added and
    // category 3 as an empty line, which keeps its place so that later names do not move up.
    QStringList expected = names(QStringLiteral("One typed in main"), QStringLiteral("a"));
    expected[7] = QStringLiteral("a7X");
    expected[3] = QString();
    QCOMPARE(folder.read(QStringLiteral("env001.zvl")), lines(expected));
    QVERIFY(item->isHidden());
    QCOMPARE(control<QLabel>(item, QStringLiteral("Label2"))->text(),
             QStringLiteral("DATA SAVE NAME :  sites.dat"));
    QVERIFY(program.app.warnings().isEmpty());
}

void TestEnvironment::lockedModeShowsOnlyOk()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    Program program;
    program.start();
    EnvCont* env = program.app.envcont();
    // The mode is set before the dialog is opened, and opening must not reset it.
    env->setLockedMode(true);
    openEnv(program);
    QVERIFY(env->isVisible());
    QVERIFY(env->isLockedMode());
    // Commands 1 to 3 are SET DATA, RELOAD DATA and CANCEL; Command4 is the OK of locked mode.
    for (int k = 1; k <= 3; ++k)
        QVERIFY(!control(env, QStringLiteral("Command%1").arg(k))->isVisible());
    QVERIFY(control(env, QStringLiteral("Command4"))->isVisible());
    for (int k = 1; k <= 16; ++k)
        QVERIFY(!box(env, k)->isEnabled());
    for (int k = 1; k <= 8; ++k)
        QVERIFY(!control<QRadioButton>(env, QStringLiteral("Option%1").arg(k))->isEnabled());

    click(env, "Command4");
    QVERIFY(env->isHidden());
    // OK also ends locked mode, so the next opening gives the ordinary dialog without anyone
    // resetting it.
    QVERIFY(!env->isLockedMode());
    openEnv(program);
    for (int k = 1; k <= 3; ++k)
        QVERIFY(control(env, QStringLiteral("Command%1").arg(k))->isVisible());
    QVERIFY(!control(env, QStringLiteral("Command4"))->isVisible());
    QVERIFY(box(env, 9)->isEnabled());
    QVERIFY(control<QRadioButton>(env, QStringLiteral("Option8"))->isEnabled());
}

// The close box hides a window and does not discard it: the same object, with its edits, is there
// at the next use. In the environment dialog it also ends locked mode.
void TestEnvironment::closeBoxesKeepEverything()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    const QByteArray itemBytes = folder.read(QStringLiteral("env001.zvl"));
    Program program;
    program.start();

    EnvCont* env = openEnv(program);
    retype(box(env, 5), QStringLiteral("five.zvl"));
    click(env, "Option5");
    env->setLockedMode(true);
    QVERIFY(env->close() == false); // the close request is taken over, the window stays
    QVERIFY(env->isHidden());
    QVERIFY(!env->isLockedMode());
    QCOMPARE(program.app.envcont(), env);
    QCOMPARE(box(env, 5)->text(), QStringLiteral("five.zvl"));
    QCOMPARE(env->table().selected_slot, 5);
    QCOMPARE(control<QRadioButton>(env, QStringLiteral("Option1"))->text(), QStringLiteral("One"));

    ItemEditor* item = openItem(program);
    QTest::keyClick(box(item, 7), Qt::Key_End);
    QTest::keyClicks(box(item, 7), QStringLiteral("Z"));
    item->close();
    QVERIFY(item->isHidden());
    QCOMPARE(program.app.itemIfCreated(), item);
    // The edit lives on in the editor and in the main window, but closing is not saving and the
    // file keeps its bytes.
    QCOMPARE(box(item, 7)->text(), QStringLiteral("a7Z"));
    QCOMPARE(program.check(7)->text(), QStringLiteral("a7Z"));
    QCOMPARE(folder.read(QStringLiteral("env001.zvl")), itemBytes);
    // The next ITEM CHANGE shows the file's names in both windows again.
    openItem(program);
    QCOMPARE(program.check(7)->text(), QStringLiteral("a7"));
}

void TestEnvironment::setDataRefusedForUnusableDataFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << QStringLiteral("nofolder/two.dat");
    // plain is an ordinary file, so no path can lead through it.
    QTest::newRow("through a regular file") << QStringLiteral("plain/two.dat");
    QTest::newRow("a folder") << QStringLiteral("folder");
    // Nothing is typed for this row, so slot 2 keeps its empty data file name and gets a message
    // of its own.
    QTest::newRow("empty path") << QString();
    // Another copy of the program holds this one (a second open in this process has its own lock).
    QTest::newRow("in use elsewhere") << QStringLiteral("held.dat");
}

// SET DATA checks the new data file before it changes anything: on a refusal the stored files, the
// running state, the main window and the dialog's edits are as before, with one warning added.
void TestEnvironment::setDataRefusedForUnusableDataFile()
{
    QFETCH(QString, path);
    WorkFolder folder;
    writeTwoEnvironments(folder);
    folder.write(QStringLiteral("plain"), "plain bytes");
    QDir(folder.path()).mkdir(QStringLiteral("folder"));
    const QByteArray envBytes = folder.read(QStringLiteral("env.dat"));
    // Declared outside the condition so that its hold on held.dat lasts through the click on SET
    // DATA. In the other rows it stays unopened.
    DataFile other;
    if (path == QStringLiteral("held.dat"))
        QCOMPARE(other.open(path, nullptr), DataFile::OpenResult::Opened);
    Program program;
    program.start();
    const QString caption = program.main->windowTitle();
    QTest::keyClicks(program.text(2), QStringLiteral("kept"));

    EnvCont* env = openEnv(program);
    QTest::keyClicks(box(env, 10), path);
    click(env, "Option2");
    click(env, "Command1");

    QCOMPARE(program.app.warnings().size(), 1);
    // The empty path needs its own expected text, since contains() is true for an empty string and
    // would accept whatever warning came.
    QVERIFY2(program.app.warnings()[0].contains(
                 path.isEmpty() ? QStringLiteral("environment 2: no data file is named") : path),
             qPrintable(program.app.warnings()[0]));
    QCOMPARE(folder.read(QStringLiteral("env.dat")), envBytes);
    QCOMPARE(folder.read(QStringLiteral("plain")), QByteArray("plain bytes"));
    QVERIFY(!folder.exists(QStringLiteral("nofolder")));
    const RunState& run = program.app.run;
    QCOMPARE(run.env_no, 0);
    QCOMPARE(run.item_file, QStringLiteral("env001.zvl"));
    QCOMPARE(run.data_file, QStringLiteral("sites.dat"));
    // The old data file must still be open, not merely named, so that work can go on after the
    // refusal.
    QVERIFY(run.data_handle.isOpen());
    QCOMPARE(run.data_handle.path(), QStringLiteral("sites.dat"));
    QCOMPARE(run.rec_count, 1);
    QCOMPARE(program.text(4)->text(), QStringLiteral("One"));
    QCOMPARE(program.text(2)->text(), QStringLiteral("kept"));
    QCOMPARE(program.main->windowTitle(), caption);
    QVERIFY(env->isVisible());
    QCOMPARE(box(env, 10)->text(), path);
    QVERIFY(control<QRadioButton>(env, QStringLiteral("Option2"))->isChecked());
}

// A missing item entry file does not stop SET DATA as an unusable data file does. The slot becomes
// current and env.dat is written, with a warning and blank captions.
void TestEnvironment::setDataWithMissingItemFile()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    const QByteArray envBytes = folder.read(QStringLiteral("env.dat"));
    Program program;
    program.start();
    EnvCont* env = openEnv(program);
    retype(box(env, 2), QStringLiteral("gone.zvl"));
    QTest::keyClicks(box(env, 10), QStringLiteral("two.dat"));
    click(env, "Option2");
    click(env, "Command1");

    QCOMPARE(program.app.warnings().size(), 1);
    QVERIFY(program.app.warnings()[0].contains(QStringLiteral("gone.zvl")));
    QCOMPARE(program.text(4)->text(), QString());
    for (int k = 1; k <= 24; ++k)
        QCOMPARE(program.check(k)->text(), MainWindow::blankCategory);
    QCOMPARE(program.app.run.env_no, 2);
    QCOMPARE(program.app.run.data_handle.path(), QStringLiteral("two.dat"));
    QVERIFY(folder.read(QStringLiteral("env.dat")) != envBytes);
    QVERIFY(!folder.exists(QStringLiteral("gone.zvl")));
}

// A missing item entry file can be made again from the editor: opening warns and shows empty
// boxes, and DATA SAVE then writes the file.
void TestEnvironment::missingItemFileInEditorCanBeSaved()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    QFile::remove(folder.path(QStringLiteral("env001.zvl")));
    Program program;
    program.start();
    QCOMPARE(program.app.warnings().size(), 1); // start-up could not read it either
    QCOMPARE(program.check(1)->text(), MainWindow::blankCategory);

    ItemEditor* item = openItem(program);
    QCOMPARE(program.app.warnings().size(), 2);
    QVERIFY(program.app.warnings()[1].contains(QStringLiteral("env001.zvl")));
    for (int k = 1; k <= 25; ++k)
        QCOMPARE(box(item, k)->text(), QString());
    // Start-up had put blankCategory here. Opening the editor replaces it with the empty boxes'
    // text, so the main window holds what DATA SAVE would write.
    QCOMPARE(program.check(1)->text(), QString());
    QCOMPARE(program.check(24)->text(), QString());
    QCOMPARE(program.text(4)->text(), QString());
    QVERIFY(!folder.exists(QStringLiteral("env001.zvl")));

    QTest::keyClicks(box(item, 25), QStringLiteral("New"));
    QTest::keyClicks(box(item, 1), QStringLiteral("first"));
    click(item, "Command1");
    // Names left empty are still written as lines: 25 in all, with the title first and category 1
    // second.
    QStringList expected(25, QString());
    expected[0] = QStringLiteral("New");
    expected[1] = QStringLiteral("first");
    QCOMPARE(folder.read(QStringLiteral("env001.zvl")), lines(expected));

    // DATA RELOAD after the file is gone again: empty boxes, emptied captions, a warning.
    openItem(program);
    // The reopened editor reads the saved file without trouble, so the next warning counted is the
    // one from DATA RELOAD.
    QCOMPARE(program.check(1)->text(), QStringLiteral("first"));
    QFile::remove(folder.path(QStringLiteral("env001.zvl")));
    click(item, "Command2");
    QCOMPARE(program.app.warnings().size(), 3);
    QCOMPARE(box(item, 1)->text(), QString());
    QCOMPARE(program.check(1)->text(), QString());
    QCOMPARE(program.text(4)->text(), QString());
}

// DATA SAVE must not write one slot's names into another slot's file. RELOAD DATA moves item_file
// to env002.zvl while the editor still holds the names from env001.zvl, so saving is refused until
// DATA RELOAD.
void TestEnvironment::dataSaveRefusedAfterReloadChangedItemFile()
{
    WorkFolder folder;
    writeTwoEnvironments(folder);
    const QByteArray one = folder.read(QStringLiteral("env001.zvl"));
    const QByteArray two = folder.read(QStringLiteral("env002.zvl"));
    Program program;
    program.start();
    ItemEditor* item = openItem(program);
    QTest::keyClick(box(item, 7), Qt::Key_End);
    QTest::keyClicks(box(item, 7), QStringLiteral("X"));

    // Slot 2 becomes the stored choice while the editor is open with an unsaved edit.
    folder.write(QStringLiteral("env.dat"),
                 envDat(2, {}, {QStringLiteral("sites.dat"), QStringLiteral("two.dat")}));
    EnvCont* env = openEnv(program);
    click(env, "Command2");
    QCOMPARE(program.app.run.item_file, QStringLiteral("env002.zvl"));

    click(item, "Command1");
    QCOMPARE(program.app.warnings().size(), 1);
    QVERIFY(program.app.warnings()[0].contains(QStringLiteral("DATA RELOAD")));
    QVERIFY(item->isVisible());
    QCOMPARE(folder.read(QStringLiteral("env001.zvl")), one);
    QCOMPARE(folder.read(QStringLiteral("env002.zvl")), two);

    // After DATA RELOAD the editor and the main window hold slot 2's names, which may be saved.
    click(item, "Command2");
    QCOMPARE(program.check(7)->text(), QStringLiteral("b7"));
    QTest::keyClick(box(item, 7), Qt::Key_End);
    QTest::keyClicks(box(item, 7), QStringLiteral("Y"));
    click(item, "Command1");
    QStringList expected = names(QStringLiteral("Two"), QStringLiteral("b"));
    expected[7] = QStringLiteral("b7Y");
    QCOMPARE(folder.read(QStringLiteral("env002.zvl")), lines(expected));
    // The X typed earlier is gone: DATA RELOAD replaced it, and it reached neither file.
    QCOMPARE(folder.read(QStringLiteral("env001.zvl")), one);
    QCOMPARE(program.app.warnings().size(), 1);
}

void TestEnvironment::writeFailuresLeaveFilesUnchanged_data()
{
    QTest::addColumn<bool>("envFile"); // env.dat at SET DATA, else the item file at DATA SAVE
    QTest::newRow("env.dat") << true;
    QTest::newRow("item entry file") << false;
}

// Both rows let a write run out of room and expect one warning naming the file, the window still
// open for another try, and the stored bytes unchanged.
void TestEnvironment::writeFailuresLeaveFilesUnchanged()
{
    QFETCH(bool, envFile);
    WorkFolder folder;
    writeTwoEnvironments(folder);
    const QByteArray envBytes = folder.read(QStringLiteral("env.dat"));
    const QByteArray itemBytes = folder.read(QStringLiteral("env001.zvl"));
    Program program;
    program.start();
    const QString caption = program.main->windowTitle();

    if (envFile) {
        EnvCont* env = openEnv(program);
        QTest::keyClicks(box(env, 10), QStringLiteral("two.dat"));
        click(env, "Option2");
        {
            // Neither file fits in 16 bytes, so the write must fail. The block ends right after
            // the click, which lifts the limit before the checks run.
            FileSizeLimit full(16);
            click(env, "Command1");
        }
        QVERIFY(env->isVisible());
        QCOMPARE(program.app.run.env_no, 0);
        QCOMPARE(program.app.run.data_handle.path(), QStringLiteral("sites.dat"));
        QCOMPARE(program.text(4)->text(), QStringLiteral("One"));
        QCOMPARE(program.main->windowTitle(), caption);
        // The empty data file made by the check is taken away again.
        QVERIFY(!folder.exists(QStringLiteral("two.dat")));
    } else {
        ItemEditor* item = openItem(program);
        QTest::keyClick(box(item, 7), Qt::Key_End);
        QTest::keyClicks(box(item, 7), QStringLiteral("X"));
        {
            FileSizeLimit full(16);
            click(item, "Command1");
        }
        QVERIFY(item->isVisible());
        // The failed save does not cost the user the edit, which is still in the main window.
        QCOMPARE(program.check(7)->text(), QStringLiteral("a7X"));
    }
    QCOMPARE(program.app.warnings().size(), 1);
    QVERIFY2(program.app.warnings()[0].contains(envFile ? QStringLiteral("env.dat")
                                                        : QStringLiteral("env001.zvl")),
             qPrintable(program.app.warnings()[0]));
    QCOMPARE(folder.read(QStringLiteral("env.dat")), envBytes);
    QCOMPARE(folder.read(QStringLiteral("env001.zvl")), itemBytes);
    // The four files of the set-up and no more: hidden files are counted too, so a temporary file
    // left by the failed write would show.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// The test class is declared in this source file, so its moc output has to be included below for
// the slots to be found and run.
QTEST_MAIN(TestEnvironment)
#include "tst_environment.moc"
