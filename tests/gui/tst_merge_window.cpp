// MERGE: opened by itself when a sync tool's conflict copy lies beside the data file at START,
// Enter keeping both sides of every conflict, the choices of each conflict, FILE MERGE FILE….

#include "gui_fixture.h"
#include "store/backup.h"
#include "ui/environment/envcont.h"
#include "ui/files/message_dialog.h"
#include "ui/merge/merge_window.h"

#include <QLabel>
#include <QTableWidget>
#include <cstdio>

using namespace fixture;

namespace {

const QString dataName = QStringLiteral("sites.dat");
const QString copyName = QStringLiteral("sites.sync-conflict-20261220-203000-ABCDEF7.dat");

QByteArray site(const QByteArray& tag)
{
    return slotBytes(liveFlags({2}), "http://" + tag + ".example/", tag, "c");
}

// This list changed slot 2; the other copy changed slots 2 and 3. With no journal to tell the
// base, both are conflicts.
const QByteArray ours = site("a") + site("b-here") + site("c");
const QByteArray theirs = site("a") + site("b-there") + site("c-there");

MergeWindow* startWithConflictCopy(WorkFolder& folder, Program& program)
{
    folder.writeStandard();
    folder.write(dataName, ours);
    folder.write(copyName, theirs);
    if (!program.start())
        return nullptr;
    return program.app.mergeIfCreated();
}

} // namespace

class TestMergeWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        backup::setToday([] { return QDate(2026, 12, 20); });
    }
    void cleanupTestCase() { backup::setToday({}); }
    void opensByItselfAndEnterKeepsBoth();
    void choicesPerConflict();
    void menuItem();
    void replacedDataFileReadAgain();
    void textFileLines_data();
    void textFileLines();
};

void TestMergeWindow::opensByItselfAndEnterKeepsBoth()
{
    WorkFolder folder;
    Program program;
    MergeWindow* window = startWithConflictCopy(folder, program);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->objectName(), QStringLiteral("merge"));
    QCOMPARE(window->windowTitle(), QStringLiteral("MERGE"));
    auto* list = window->findChild<QTableWidget*>(QStringLiteral("List1"));
    QCOMPARE(list->rowCount(), 2);
    // Side by side: the slot, what each copy holds (address, name, comment, categories).
    QCOMPARE(list->item(0, 0)->text(), QStringLiteral("2"));
    QCOMPARE(list->item(0, 1)->text(), QStringLiteral("http://b-here.example/\nb-here\nc\n") +
                                           program.main->categoryCaption(2).trimmed());
    QCOMPARE(list->item(0, 2)->text().section(u'\n', 0, 0),
             QStringLiteral("http://b-there.example/"));
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("Label1"))->text().contains(copyName));

    // Enter in the list of conflicts: every conflict keeps both.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(folder.read(dataName), ours + site("b-there") + site("c-there"));
    QVERIFY(!window->isVisible());
    QVERIFY(!folder.exists(copyName));
    QCOMPARE(folder.read(QStringLiteral("backup/") + copyName), theirs);
    MessageDialog* notice = program.app.message();
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(notice->findChild<QLabel*>()->text().contains(
        QStringLiteral("0 from this list, 0 from the other copy, 2 conflicts kept both")));
    QVERIFY(program.main->windowTitle().contains(QStringLiteral("REC:5")));

    // One RECORD UNDO takes the whole merge back.
    program.action("file_undo")->trigger();
    QCOMPARE(folder.read(dataName), ours);
}

void TestMergeWindow::choicesPerConflict()
{
    WorkFolder folder;
    Program program;
    MergeWindow* window = startWithConflictCopy(folder, program);
    QVERIFY(window);
    auto* list = window->findChild<QTableWidget*>(QStringLiteral("List1"));
    list->setFocus();
    list->selectRow(0);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command4")), Qt::LeftButton);
    QCOMPARE(list->item(0, 3)->text(), QStringLiteral("OTHER COPY"));
    list->selectRow(1);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    QCOMPARE(list->item(1, 3)->text(), QStringLiteral("THIS LIST"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(folder.read(dataName), site("a") + site("b-there") + site("c"));

    // CANCEL leaves the list and a conflict copy as they are.
    folder.write(copyName, theirs);
    program.menuItem("FILE_MAIN", Qt::Key_F, "file_merge");
    QTRY_VERIFY(program.app.mergeIfCreated() && program.app.mergeIfCreated()->isVisible());
    window = program.app.mergeIfCreated();
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QCOMPARE(folder.read(dataName), site("a") + site("b-there") + site("c"));
    QVERIFY(folder.exists(copyName));
}

void TestMergeWindow::menuItem()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    // No conflict copy: MERGE does not open by itself.
    QVERIFY(!program.app.mergeIfCreated());
    QAction* action = program.action("file_merge");
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("MERGE FILE…"));
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+M")));
}

// A sync tool renames a new file over the data file, then puts a conflict copy beside it: both
// noticed within a second, with what is typed in the boxes kept.
void TestMergeWindow::replacedDataFileReadAgain()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(dataName, ours);
    Program program;
    QVERIFY(program.start());
    program.type(1, QStringLiteral("http://typed.example/"));
    folder.write(QStringLiteral(".syncthing.sites.dat.tmp"), theirs + site("d"));
    QCOMPARE(::rename(QFile::encodeName(folder.path(QStringLiteral(".syncthing.sites.dat.tmp"))),
                      QFile::encodeName(folder.path(dataName))),
             0);
    MessageDialog* notice = program.app.message();
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 1000);
    QCOMPARE(notice->findChild<QLabel*>()->text().trimmed(),
             QStringLiteral("sites.dat was replaced by another program and has been read again: "
                            "REC:4"));
    QCOMPARE(program.app.run.rec_count, 4);
    QVERIFY(program.main->windowTitle().contains(QStringLiteral("REC:4")));
    QCOMPARE(program.text(1)->text(), QStringLiteral("http://typed.example/"));
    // The new file is the one written to.
    QVERIFY(program.app.run.data_handle.isFile(folder.path(dataName)));

    folder.write(copyName, ours);
    QTRY_VERIFY_WITH_TIMEOUT(
        program.app.mergeIfCreated() && program.app.mergeIfCreated()->isVisible(), 1000);
}

// The item entry file's category 5 is empty here and named in its conflict copy, category 2 named
// differently; env.dat's copy names a second data file and another item file for environment 2.
void TestMergeWindow::textFileLines_data()
{
    QTest::addColumn<bool>("chooseTheirs"); // the other copy's line for every row, MERGE AS CHOSEN
    QTest::newRow("Enter") << false;
    QTest::newRow("other copy's lines") << true;
}

void TestMergeWindow::textFileLines()
{
    QFETCH(bool, chooseTheirs);
    const auto item = [](const QByteArray& second, const QByteArray& fifth) {
        QByteArray bytes = "My Sites\r\n";
        for (int k = 1; k <= 24; ++k)
            bytes += (k == 2 ? second : k == 5 ? fifth : "cat" + QByteArray::number(k)) + "\r\n";
        return bytes;
    };
    const auto env = [](const QByteArray& item2, const QByteArray& data2) {
        return "Current Environment Data File = 1\r\nenv001.zvl\r\n" + item2 +
               "\r\nenv003.zvl\r\nenv004.zvl\r\nenv005.zvl\r\nenv006.zvl\r\nenv007.zvl\r\n"
               "env008.zvl\r\nsites.dat\r\n" +
               data2 + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    };
    const QString itemCopy = QStringLiteral("env001.sync-conflict-20261220-203000-ABCDEF7.zvl");
    const QString envCopy = QStringLiteral("env.sync-conflict-20261220-203000-ABCDEF7.dat");
    WorkFolder folder;
    folder.write(QStringLiteral("env.dat"), env("env002.zvl", ""));
    folder.write(QStringLiteral("env001.zvl"), item("cat2", ""));
    folder.write(dataName, ours);
    folder.write(itemCopy, item("travel", "music"));
    folder.write(envCopy, env("travel.zvl", "laptop.dat"));
    Program program;
    QVERIFY(program.start());
    MergeWindow* window = program.app.mergeIfCreated();
    QVERIFY(window && window->isVisible());
    // No conflict copy of the data file: only the lines are shown.
    QVERIFY(!window->findChild<QTableWidget*>(QStringLiteral("List1"))->isVisible());
    auto* lines = window->findChild<QTableWidget*>(QStringLiteral("List2"));
    QVERIFY(lines->isVisible());
    QCOMPARE(lines->rowCount(), 2);
    const QStringList row0{lines->item(0, 0)->text(), lines->item(0, 1)->text(),
                           lines->item(0, 2)->text(), lines->item(0, 3)->text(),
                           lines->item(0, 4)->text()};
    QCOMPARE(row0, (QStringList{QStringLiteral("env001.zvl"), QStringLiteral("CATEGORY 2"),
                                QStringLiteral("cat2"), QStringLiteral("travel"),
                                QStringLiteral("THIS LIST")}));
    QCOMPARE(lines->item(1, 1)->text(), QStringLiteral("ENVIRONMENT 2 ITEM FILE"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
             QStringLiteral("Lines of the other copies of the category and environment files: "
                            "env001.zvl: 1 line to choose, 1 line empty here taken from the other "
                            "copy; env.dat: 1 line to choose, 1 line empty here taken from the "
                            "other copy. Enter keeps this list's line wherever the two differ."));
    QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("Command1"))->text(),
             QStringLiteral("&MERGE, KEEPING THIS LIST'S LINES"));

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    if (chooseTheirs) {
        lines->setFocus();
        lines->selectAll();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command8")),
                          Qt::LeftButton);
        QCOMPARE(lines->item(1, 4)->text(), QStringLiteral("OTHER COPY"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command2")),
                          Qt::LeftButton);
    } else {
        lines->setFocus();
        QTest::keyClick(lines, Qt::Key_Return);
    }
    QVERIFY(!window->isVisible());
    QCOMPARE(folder.read(QStringLiteral("env001.zvl")),
             item(chooseTheirs ? "travel" : "cat2", "music"));
    QCOMPARE(folder.read(QStringLiteral("env.dat")),
             env(chooseTheirs ? "travel.zvl" : "env002.zvl", "laptop.dat"));
    QCOMPARE(folder.read(dataName), ours);
    // Both copies kept whole in backup/.
    QVERIFY(!folder.exists(itemCopy) && !folder.exists(envCopy));
    QCOMPARE(folder.read(QStringLiteral("backup/") + itemCopy), item("travel", "music"));
    QCOMPARE(folder.read(QStringLiteral("backup/") + envCopy), env("travel.zvl", "laptop.dat"));
    // The main window names category 5 at once; the environment dialog holds the new names.
    QCOMPARE(program.main->categoryCaption(5).trimmed(), QStringLiteral("music"));
    QCOMPARE(program.app.envcont()->table().data_path[1], QStringLiteral("laptop.dat"));
    MessageDialog* notice = program.app.message();
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->findChild<QLabel*>()->text().trimmed(),
             chooseTheirs ? QStringLiteral("env001.zvl: 2 lines from the other copy\n"
                                           "env.dat: 2 lines from the other copy")
                          : QStringLiteral("env001.zvl: 1 line from the other copy, 1 differing "
                                           "line kept from this list\nenv.dat: 1 line from the "
                                           "other copy, 1 differing line kept from this list"));
}

QTEST_MAIN(TestMergeWindow)
#include "tst_merge_window.moc"
