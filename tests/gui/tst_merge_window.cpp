// MERGE: opened by itself when a sync tool's conflict copy lies beside the data file at START,
// Enter keeping both sides of every conflict, the choices of each conflict, FILE MERGE FILE….

#include "gui_fixture.h"
#include "store/backup.h"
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

QTEST_MAIN(TestMergeWindow)
#include "tst_merge_window.moc"
