// Each dialog presents a refused command's outcome: the warning is the messages module's sentence
// for the error data, the dialog stays up with what the user entered, and nothing else moves.

#include "commands/messages.h"
#include "files_fixture.h"
#include "ui/environment/envcont.h"
#include "ui/environment/item_editor.h"
#include "ui/export/bookmark_dialog.h"
#include "ui/files/file_entry.h"
#include "ui/main/del_form.h"

#include <QRadioButton>
#include <cerrno>

using namespace fixture;

namespace {

CommandError about(CommandError::Kind kind, const QString& path, int systemError = 0)
{
    return CommandError::about(kind, path, systemError);
}

// Finds the button by object name anywhere below `window`, push button or radio button alike. The
// QVERIFY2 returns from this helper only: with a wrong name the test is marked failed, but the
// caller still runs its next lines.
void click(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Each test builds its own WorkFolder and Program, so no state passes between them. Comparing the
// whole warnings list with a one-entry list demands exactly one warning: a second message fails as
// surely as a missing or different one.
class TestWindowsPresent : public QObject {
    Q_OBJECT
private slots:
    void envcontSetDataRefused();
    void itemSaveRefused();
    void fileentryEntryRefused();
    void fileaccessDeleteRefused();
    void bookmarkPickTargetClosed();
};

void TestWindowsPresent::envcontSetDataRefused()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    const QString title = program.main->windowTitle();
    trigger(program.main, "initenv");
    EnvCont* env = program.app.envcont();
    QTest::mouseClick(env->option(3), Qt::LeftButton);
    click(env, "Command1");

    CommandError error;
    error.kind = CommandError::Kind::NoDataPathForSlot;
    // The count carries the refused slot number, the 3 of the option clicked above.
    error.count = 3;
    QCOMPARE(program.app.warnings(), QStringList{messages::environmentNotChanged(error)});
    QVERIFY(env->isVisible());
    QVERIFY(env->option(3)->isChecked());
    QCOMPARE(program.main->windowTitle(), title);
    QCOMPARE(program.app.run.env_no, qint16(0));
}

// Before any SET DATA, RELOAD DATA pointed item_file at slot 2 while main shows slot 1's names.
void TestWindowsPresent::itemSaveRefused()
{
    WorkFolder folder;
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    folder.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("One")));
    // The two item files differ in content, so a save that went through with slot 1's names would
    // show in the bytes of env002.zvl.
    folder.write(QStringLiteral("env002.zvl"), itemFile(QStringLiteral("Two")));
    Program program;
    QVERIFY(program.start());
    trigger(program.main, "item_change");
    ItemEditor* item = program.app.item();
    QVERIFY(item->isVisible());
    // Rewritten on disk while the program runs and the editor is already open, so the reload below
    // moves to slot 2 under an editor filled from slot 1.
    folder.write(QStringLiteral("env.dat"), envDat(2, {}, {QStringLiteral("sites.dat")}));
    trigger(program.main, "initenv");
    click(program.app.envcont(), "Command2"); // RELOAD DATA
    // Read after the reload and before the save, so the last comparison covers the save alone.
    const QByteArray two = folder.read(QStringLiteral("env002.zvl"));
    click(item, "Command1"); // DATA SAVE

    CommandError error =
        about(CommandError::Kind::NamesFromAnotherFile, QStringLiteral("env002.zvl"));
    // The path names the file that would have been overwritten, the detail the file the names came
    // from.
    error.detail = QStringLiteral("env001.zvl");
    QCOMPARE(program.app.warnings(), QStringList{messages::text(error)});
    QVERIFY(item->isVisible());
    QCOMPARE(folder.read(QStringLiteral("env002.zvl")), two);
}

void TestWindowsPresent::fileentryEntryRefused()
{
    WorkFolder folder;
    writeTree(folder);
    Program program;
    QVERIFY(program.start());
    trigger(program.main, "file_open");
    Access a(program.app.fileaccess());
    // The name uses a.txt as if it were a folder, which is why creating the file ends in ENOTDIR
    // below.
    a.typeName(QStringLiteral("a.txt/x.dat"));
    a.click(1); // OPEN
    FileEntry* entry = program.main->findChild<FileEntry*>();
    QVERIFY(entry && entry->isVisible());
    // Taken before ENTRY, to show that a refused creation leaves env.dat as it was.
    const QByteArray env = folder.read(QStringLiteral("env.dat"));
    click(entry, "Command1"); // ENTRY

    QCOMPARE(program.app.warnings(),
             QStringList{messages::text(
                 about(CommandError::Kind::CannotCreateDataFile, a.w->joinedPath(), ENOTDIR))});
    QVERIFY(entry->isVisible());
    QVERIFY(a.w->isVisible());
    QCOMPARE(folder.read(QStringLiteral("env.dat")), env);
}

void TestWindowsPresent::fileaccessDeleteRefused()
{
    WorkFolder folder;
    writeTree(folder);
    Program program;
    QVERIFY(program.start());
    trigger(program.main, "delete_file");
    Access a(program.app.fileaccess());
    a.typeName(QStringLiteral("sites.dat"));
    a.click(5); // DELETE
    DelForm* question = program.app.del_form();
    QVERIFY(question->isVisible() && question->isFileMode());
    click(question, "Command3"); // DELETE OK!.

    CommandError error = about(CommandError::Kind::DeletingOpenDataFile, a.w->joinedPath());
    // The typed name is the data file the program has open. The error's path is what the dialog
    // joined, its detail the path held by the open handle.
    error.detail = program.app.run.data_handle.path();
    QCOMPARE(program.app.warnings(), QStringList{messages::text(error)});
    QVERIFY(folder.exists(QStringLiteral("sites.dat")));
    QVERIFY(a.w->isVisible());
    QVERIFY(question->isVisible());
}

// The file access dialog in pick mode outlives the bookmark dialog it was opened for.
void TestWindowsPresent::bookmarkPickTargetClosed()
{
    WorkFolder folder;
    writeTree(folder);
    Program program;
    QVERIFY(program.start());
    trigger(program.main, "bookmark");
    BookMarkF* bookmark = program.app.bookmarkIfCreated();
    QVERIFY(bookmark);
    click(bookmark, "Command3"); // FILE MENU OPEN
    Access a(program.app.fileaccess());
    QVERIFY(a.w->isVisible());
    bookmark->close();
    // Polls while events run, because the closed dialog need not be gone at once. Pressing OK
    // earlier could still find the pick's target alive.
    QTRY_VERIFY(!program.app.bookmarkIfCreated());
    a.typeName(QStringLiteral("b.htm"));
    a.click(4); // OK

    QCOMPARE(program.app.warnings(),
             QStringList{
                 messages::text(about(CommandError::Kind::PickTargetClosed, a.w->joinedPath()))});
    QVERIFY(a.w->isVisible());
}

// Starts a widget application, which the dialogs need.
QTEST_MAIN(TestWindowsPresent)
#include "tst_windows_present.moc"
