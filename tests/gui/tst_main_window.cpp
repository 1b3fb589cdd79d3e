// Start-up through the real splash, the main window's fields and operations, its shortcuts and
// menus, and the end of the program.

#include "gui_fixture.h"
#include "store/env_file.h"
#include "ui/environment/envcont.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

using namespace fixture;

// Runs the whole program inside a temporary work folder and checks what a user would see:
// captions, boxes, ticks, menus and the files left behind. The usual path is to write env.dat, the
// item file and perhaps the data file, call start() to get past the splash, then drive or read the
// main window and compare the folder's bytes. The files have to be in place before start(),
// because start-up reads them. The _data slots supply the rows that Qt Test feeds to the slot of
// the same name. Each test builds its own WorkFolder and Program, so nothing carries over between
// tests or rows.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startupCaption_data();
    void startupCaption();
    void startupShowsCategories();
    void startupFailures_data();
    void startupFailures();
    void ampersandInCategoryName();
    void recordOperationsThroughControls();
    void tabOrder();
    void shortcutsFromFocusedTextBox();
    void altMenus();
    void quitAndCloseEndTheProgram_data();
    void quitAndCloseEndTheProgram();
    void cancelOnSplashEndsWithoutReading();
};

// The expected count is the number of whole 576-byte slots plus one once the file holds anything:
// 575 / 576 = 0 gives 1, 576 / 576 = 1 gives 2, 1152 / 576 = 2 gives 3. An empty file is the
// exception and counts 0, not 1, and a missing one counts the same.
void TestMainWindow::startupCaption_data()
{
    QTest::addColumn<int>("bytes"); // -1: no file
    QTest::addColumn<int>("recCount");
    QTest::newRow("missing file") << -1 << 0;
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("1152 bytes") << 1152 << 3;
    QTest::newRow("575 bytes") << 575 << 1;
    QTest::newRow("576 bytes") << 576 << 2;
}

void TestMainWindow::startupCaption()
{
    QFETCH(int, bytes);
    QFETCH(int, recCount);
    WorkFolder folder;
    folder.writeStandard();
    // For the missing-file row qMax turns -1 into 0, so content is empty. The comparison after
    // start-up then requires that the file was created and holds no bytes.
    const QByteArray content(qMax(0, bytes), 'x');
    if (bytes >= 0)
        folder.write(QStringLiteral("sites.dat"), content);
    Program program;
    QVERIFY(program.start());
    QCOMPARE(program.main->windowTitle(),
             QStringLiteral("FELDO ZORVAL    Ver1.22       REC:%1   DSP:0").arg(recCount));
    QCOMPARE(program.app.run.rec_count, recCount);
    QCOMPARE(program.app.run.dsp_no, 0);
    QVERIFY(program.app.warnings().isEmpty());
    // Opening never creates more than an empty file and never changes one.
    QVERIFY(folder.exists(QStringLiteral("sites.dat")));
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), content);
    // Polled instead of checked once, so the splash may be destroyed in a later turn of the event
    // loop.
    QTRY_VERIFY(program.opening.isNull());
}

void TestMainWindow::startupShowsCategories()
{
    WorkFolder folder;
    // The first line of the item file is the group title. Its leading blanks are expected to be
    // dropped in box 4, while the comma and the quotes stay.
    folder.writeStandard(QStringLiteral("sites.dat"), QStringLiteral("  Group, \"one\""));
    // Taken before start-up so that the last check can show that reading the environment did not
    // rewrite env.dat.
    const QByteArray env = folder.read(QStringLiteral("env.dat"));
    Program program;
    program.start();
    QCOMPARE(program.text(1)->text(), QStringLiteral("http://"));
    QCOMPARE(program.text(2)->text(), QString());
    QCOMPARE(program.text(3)->text(), QString());
    QCOMPARE(program.text(4)->text(), QStringLiteral("Group, \"one\""));
    for (int k = 1; k <= 24; ++k) {
        QCOMPARE(program.check(k)->text(), QStringLiteral("cat%1").arg(k));
        QVERIFY(!program.check(k)->isChecked());
    }
    // The client area of 5865 x 3510 twips, and a window that cannot be resized.
    QCOMPARE(program.main->centralWidget()->size(), QSize(391, 234));
    QCOMPARE(program.main->minimumSize(), program.main->maximumSize());
    QCOMPARE(program.app.run.item_file, QStringLiteral("env001.zvl"));
    QCOMPARE(program.app.run.data_file, QStringLiteral("sites.dat"));
    // One character per category, 24 in all; a dot stands for a box that is not ticked.
    QCOMPARE(program.app.run.edit_flags, QStringLiteral("........................"));
    QCOMPARE(program.app.run.env_no, qint16(0));
    QVERIFY(program.app.envcont()->isHidden());
    QCOMPARE(program.app.envcont()->table().data_path[0], QStringLiteral("sites.dat"));
    QCOMPARE(folder.read(QStringLiteral("env.dat")), env);
}

// Each row breaks one part of start-up and states what must still work. The item file and the data
// file fail separately: a missing item file leaves the data file open, and a bad data path leaves
// the title and categories loaded. Captions that could not be read show as ten asterisks.
void TestMainWindow::startupFailures_data()
{
    QTest::addColumn<QByteArray>("envDat"); // empty: no env.dat
    QTest::addColumn<bool>("withItemFile");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("check1");
    QTest::addColumn<QString>("warningPart"); // empty: no warning expected
    QTest::addColumn<bool>("dataOpen");

    // The item file exists here, yet its title and categories are not loaded: without env.dat no
    // item file is read, even though the table holds default names.
    QTest::newRow("no env.dat") << QByteArray() << true << QString() << QStringLiteral("**********")
                                << QStringLiteral("item entry file") << false;
    // No item names are passed, and the warning still has to name env001.zvl, the file of
    // environment 1.
    QTest::newRow("item file missing")
        << envDat(1, {}, {QStringLiteral("sites.dat")}) << false << QString()
        << QStringLiteral("**********") << QStringLiteral("\"env001.zvl\"") << true;
    QTest::newRow("empty data path")
        << envDat(1, {}, {}) << true << QStringLiteral("T") << QStringLiteral("cat1")
        << QStringLiteral("data file") << false;
    // env001.zvl is a file and cannot serve as a folder, so the data file can be neither opened
    // nor created.
    QTest::newRow("data path through a regular file")
        << envDat(1, {}, {QStringLiteral("env001.zvl/sites.dat")}) << true << QStringLiteral("T")
        << QStringLiteral("cat1") << QStringLiteral("env001.zvl/sites.dat") << false;
    // Only the data file itself may be created; a missing folder on its path is not, so opening
    // fails.
    QTest::newRow("data path in a missing folder")
        << envDat(1, {}, {QStringLiteral("nowhere/sites.dat")}) << true << QStringLiteral("T")
        << QStringLiteral("cat1") << QStringLiteral("nowhere/sites.dat") << false;
    // The file stops after the first item name, so no line gives a data path and the outcome is
    // the same as for an empty path.
    QTest::newRow("short env.dat") << lines({QStringLiteral("Current Environment Data File = 1"),
                                             QStringLiteral("env001.zvl")})
                                   << true << QStringLiteral("T") << QStringLiteral("cat1")
                                   << QStringLiteral("data file") << false;
    // A name longer than any real one is cut, and the warning says so; the rest starts as usual.
    QTest::newRow("env.dat line too long")
        << envDat(1, {QStringLiteral("env001.zvl"), QString(70000, QLatin1Char('n'))},
                  {QStringLiteral("sites.dat")})
        << true << QStringLiteral("T") << QStringLiteral("cat1")
        << QStringLiteral("Line 3 of environment file \"env.dat\" is too long") << true;
}

void TestMainWindow::startupFailures()
{
    // This local hides the fixture's envDat() function for the rest of the method.
    QFETCH(QByteArray, envDat);
    QFETCH(bool, withItemFile);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, check1);
    QFETCH(QString, warningPart);
    QFETCH(bool, dataOpen);

    WorkFolder folder;
    if (!envDat.isEmpty())
        folder.write(QStringLiteral("env.dat"), envDat);
    if (withItemFile)
        folder.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("T")));
    // Taken after the row's own files are written and before the program exists, so a name added
    // later must come from the program.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);

    Program program;
    // A failed file does not stop start-up: start() must succeed in each row, with the trouble
    // reported through warnings().
    QVERIFY(program.start());
    QCOMPARE(program.text(4)->text(), expectedTitle);
    QCOMPARE(program.check(1)->text(), check1);
    QCOMPARE(program.app.run.data_handle.isOpen(), dataOpen);
    if (!dataOpen)
        QVERIFY(program.main->windowTitle().endsWith(QStringLiteral("REC:0   DSP:0")));
    QVERIFY2(program.app.warnings().join(QLatin1Char('\n')).contains(warningPart),
             qPrintable(program.app.warnings().join(QLatin1Char('\n'))));
    // Nothing is created but a missing data file that can be created.
    QStringList after = QDir(folder.path()).entryList(QDir::Files);
    // No row writes sites.dat beforehand, so where start-up creates it the name would be missing
    // from the earlier list.
    after.removeAll(QStringLiteral("sites.dat"));
    QCOMPARE(after, before);
    if (envDat.isEmpty()) {
        const EnvTable table = program.app.envcont()->table();
        // The table counts from 0 while file names and selected_slot count from 1: index 7 is
        // env008.zvl.
        QCOMPARE(table.item_name[7], QStringLiteral("env008.zvl"));
        QCOMPARE(table.selected_slot, 1);
    }
}

void TestMainWindow::ampersandInCategoryName()
{
    WorkFolder folder;
    folder.writeStandard();
    // An item file is the title followed by 24 categories. These three values are the title and
    // categories 1 and 2; the loop adds 22 empty ones to make 25 lines.
    QStringList values{QStringLiteral("T"), QStringLiteral("R&D"), QStringLiteral("A&&B")};
    for (int k = 3; k <= 24; ++k)
        values << QString();
    folder.write(QStringLiteral("env001.zvl"), lines(values));
    Program program;
    program.start();
    // Shown as typed, not as an access letter, and read back unchanged.
    QCOMPARE(program.check(1)->text(), QStringLiteral("R&&D"));
    QCOMPARE(program.main->categoryCaption(1), QStringLiteral("R&D"));
    QCOMPARE(program.main->categoryCaption(2), QStringLiteral("A&&B"));
    // names counts from 0 and categoryCaption() from 1, so both this line and the one before read
    // category 2.
    QCOMPARE(program.main->itemEntry().names[1], QStringLiteral("A&&B"));
}

void TestMainWindow::recordOperationsThroughControls()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    program.start();
    MainWindow* main = program.main;

    SiteRecord record;
    record.setFlags(QStringLiteral("@.@....................."));
    record.setAddress(QStringLiteral("abc"));
    record.setHpName(QStringLiteral("Name"));
    main->show_record(record);
    // A record's fields are padded with blanks to a fixed width: 3 letters and 117 blanks make
    // 120. The name is padded in the same way.
    QCOMPARE(program.text(1)->text(), QStringLiteral("abc") + QString(117, QLatin1Char(' ')));
    QCOMPARE(program.text(2)->text().size(), 120);
    for (int k = 1; k <= 24; ++k)
        QCOMPARE(program.check(k)->isChecked(), k == 1 || k == 3);
    QCOMPARE(main->windowTitle(), QStringLiteral("FELDO ZORVAL    Ver1.22       REC:0   DSP:0"));

    // Only '@' ticks a box. Any other character, here '?', must also clear the ticks left by the
    // record shown before.
    record.setFlags(QStringLiteral("????????????????????????"));
    main->show_record(record);
    for (int k = 1; k <= 24; ++k)
        QVERIFY(!program.check(k)->isChecked());

    // Ticked by the mouse, as a user does.
    QTest::mouseClick(program.check(2), Qt::LeftButton);
    QTest::mouseClick(program.check(24), Qt::LeftButton);
    main->collect_flags();
    // Character k belongs to box k: boxes 2 and 24 give a dot, '@', 21 dots and '@'.
    QCOMPARE(program.app.run.edit_flags, QStringLiteral(".@.....................@"));

    // Changing the run state does not touch the title bar; the new number appears once
    // refresh_caption() is called.
    program.app.run.dsp_no = 5;
    main->refresh_caption();
    QCOMPARE(main->windowTitle(), QStringLiteral("FELDO ZORVAL    Ver1.22       REC:0   DSP:5"));
    // Clears what belongs to a record and nothing else: the group title, the category names and
    // the displayed number must survive.
    main->clear_entry();
    QCOMPARE(program.text(1)->text(), QStringLiteral("http://"));
    QCOMPARE(program.text(2)->text(), QString());
    QCOMPARE(program.text(3)->text(), QString());
    QCOMPARE(program.text(4)->text(), QStringLiteral("My Sites"));
    QCOMPARE(program.check(7)->text(), QStringLiteral("cat7"));
    for (int k = 1; k <= 24; ++k)
        QVERIFY(!program.check(k)->isChecked());
    QVERIFY(main->windowTitle().endsWith(QStringLiteral("DSP:5")));
}

void TestMainWindow::tabOrder()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    program.start();
    QList<QWidget*> expected{program.text(2), program.text(3)};
    for (int k = 1; k <= 24; ++k)
        expected << program.check(k);
    for (int k = 1; k <= 4; ++k)
        expected << program.button(k);
    expected << program.text(4);
    QWidget* w = program.text(1);
    for (QWidget* next : expected) {
        w = w->nextInFocusChain();
        // The focus chain also links widgets that take no focus, such as labels, so they are
        // stepped over to follow what the Tab key would do.
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        QCOMPARE(w->objectName(), next->objectName());
    }
}

void TestMainWindow::shortcutsFromFocusedTextBox()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    program.start();
    // Qt delivers a window's shortcuts only while that window is active, so a key sent earlier
    // would be lost.
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    const QList<std::pair<const char*, char>> shortcuts{
        {"file_open", 'O'},   {"delete_file", 'K'}, {"file_append", 'A'}, {"file_delete", 'D'},
        {"file_update", 'U'}, {"niew_n", 'N'},      {"view_b", 'B'},      {"initenv", 'E'},
        {"item_change", 'I'}, {"bookmark", 'M'},    {"quit", 'Q'}};
    for (const auto& [name, key] : shortcuts) {
        auto* action = program.main->findChild<QAction*>(QLatin1String(name));
        QVERIFY2(action, name);
        QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(QLatin1Char(key))));
        if (QLatin1String(name) == QLatin1String("quit"))
            continue; // ends the program; covered below
        QSignalSpy spy(action, &QAction::triggered);
        // A text box can claim Ctrl combinations for its own editing, Ctrl+A for instance, before
        // the window's action sees them. Both an entry box and the group title box are tried.
        for (int k : {1, 4}) {
            // A triggered action may open a window that takes the activation, so it is claimed
            // back before each key.
            program.main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(program.main));
            program.text(k)->setFocus();
            QTest::keyClick(program.text(k), Qt::Key(key), Qt::ControlModifier);
        }
        // The spy is new for each action, so 2 means one trigger from each text box, with none
        // swallowed and none doubled.
        QVERIFY2(spy.count() == 2, name);
    }
}

void TestMainWindow::altMenus()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    program.start();
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    const QList<std::pair<const char*, char>> menus{
        {"FILE_MAIN", 'F'}, {"VIEW_MAIN", 'V'}, {"TOOLS_MAIN", 'T'}};
    for (const auto& [name, key] : menus) {
        auto* menu = program.main->findChild<QMenu*>(QLatin1String(name));
        QVERIFY2(menu, name);
        program.text(1)->setFocus();
        QTest::keyClick(program.text(1), Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY2(menu->isVisible(), name);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        // The first Escape closes the menu but can leave the menu bar in keyboard mode; this one
        // leaves that mode, so the next Alt key starts afresh.
        QTest::keyClick(program.main->menuBar(), Qt::Key_Escape);
    }
    QCOMPARE(program.main->findChild<QAction*>(QStringLiteral("bookmark"))->text(),
             QStringLiteral("MAKE BOOKMARK "));
}

void TestMainWindow::quitAndCloseEndTheProgram_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("QUIT by Ctrl+Q") << 0;
    QTest::newRow("QUIT from the menu") << 1;
    QTest::newRow("close box") << 2;
}

// Each way out must give the same end: programEnded sent once, the data file closed, and both
// files byte for byte as they were.
void TestMainWindow::quitAndCloseEndTheProgram()
{
    QFETCH(int, how);
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), slotBytes(liveFlags({1}), "http://a/"));
    const QByteArray env = folder.read(QStringLiteral("env.dat"));
    Program program;
    program.start();
    QVERIFY(QTest::qWaitForWindowActive(program.main));
    program.main->findChild<QMenu*>(QStringLiteral("TOOLS_MAIN"))
        ->findChild<QAction*>(QStringLiteral("initenv"));
    program.app.envcont()->show(); // an open dialog does not keep the program alive
    QSignalSpy ended(&program.app, &AppContext::programEnded);
    if (how == 0) {
        // The dialog shown above may have taken the activation, without which Ctrl+Q would not
        // reach the main window.
        program.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(program.main));
        program.text(1)->setFocus();
        QTest::keyClick(program.text(1), Qt::Key_Q, Qt::ControlModifier);
    } else if (how == 1) {
        program.main->findChild<QAction*>(QStringLiteral("quit"))->trigger();
    } else {
        program.main->close();
    }
    // Read without waiting, so the signal has to be sent before the key press, trigger() or
    // close() returns.
    QCOMPARE(ended.count(), 1);
    QVERIFY(program.app.ended());
    QVERIFY(!program.app.run.data_handle.isOpen());
    QCOMPARE(folder.read(QStringLiteral("env.dat")), env);
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), slotBytes(liveFlags({1}), "http://a/"));
}

void TestMainWindow::cancelOnSplashEndsWithoutReading()
{
    WorkFolder folder;
    // A data path that would be created if env.dat were read.
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("made.dat")}));
    Program program;
    QSignalSpy ended(&program.app, &AppContext::programEnded);
    // start() is not called, so the splash is still up and its cancel button can be pressed. The
    // main window must then never be built.
    QTest::mouseClick(program.opening->findChild<QPushButton*>(QStringLiteral("Command2")),
                      Qt::LeftButton);
    QCOMPARE(ended.count(), 1);
    QVERIFY(program.app.main() == nullptr);
    QVERIFY(!folder.exists(QStringLiteral("made.dat")));
}

// Supplies main() with a QApplication. The moc file is included below it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
