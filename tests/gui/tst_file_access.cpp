// The file access dialog over a temporary folder tree: the lists and texts kept together, the
// three modes, and file deletion through del_form.

#include "files_fixture.h"
#include "ui/export/bookmark_dialog.h"
#include "ui/main/del_form.h"

#include <QSignalSpy>
#include <QStorageInfo>

using namespace fixture;

// The leading blanks belong to the text: 14 of them and the 11 characters of "No Filename" make
// the 25 that emptyNameShowsNotice() checks.
static const QString notice = QStringLiteral("              No Filename");

// A slot ending in _data fills the table for the test of the same name, which then runs once for
// each row. Those tests that start a program build a new work folder and Program each time, so no
// row sees what another left behind.
class TestFileAccess : public QObject {
    Q_OBJECT
private slots:
    void reactions_data();
    void reactions();
    void modes_data();
    void modes();
    void emptyNameShowsNotice_data();
    void emptyNameShowsNotice();
    void deletion_data();
    void deletion();
    void deleteModeRereads();
    void pickFillsBookmarkName();
    void closeFromFrameStartsAfresh();
    void patterns_data();
    void patterns();
};

// The event column is a small command read by reactions(): the first word says what to do, the
// rest says to what.
void TestFileAccess::reactions_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("folder"); // relative to the working folder; "/" prefix: absolute
    QTest::addColumn<QStringList>("listing");
    // The order matters, as the lists are compared item by item. It ignores case, so Z.HTM follows
    // sites.dat, and env.dat comes before env001.zvl because the dot sorts before the digit.
    const QStringList all{QStringLiteral("a.txt"),       QStringLiteral("b.htm"),
                          QStringLiteral("env.dat"),     QStringLiteral("env001.zvl"),
                          QStringLiteral("my file.dat"), QStringLiteral("sites.dat"),
                          QStringLiteral("Z.HTM"),       QStringLiteral("日本語.txt")};
    QTest::newRow("created") << "none"
                             << "" << all;
    QTest::newRow("FILE TYPE typed")
        << "type *.htm"
        << "" << QStringList{QStringLiteral("b.htm"), QStringLiteral("Z.HTM")};
    // "*.h" has to match the whole name, so b.htm drops out and the list is empty until the
    // pattern is complete.
    QTest::newRow("partly typed FILE TYPE") << "type *.h"
                                            << "" << QStringList{};
    QTest::newRow("two patterns") << "type *.txt;*.zvl"
                                  << ""
                                  << QStringList{QStringLiteral("a.txt"),
                                                 QStringLiteral("env001.zvl"),
                                                 QStringLiteral("日本語.txt")};
    // "?.*" wants exactly one character before the dot: a.txt, b.htm and Z.HTM pass, env.dat does
    // not.
    QTest::newRow("question mark")
        << "type ?.*"
        << ""
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.htm"), QStringLiteral("Z.HTM")};
    QTest::newRow("sub by double-click") << "double-click sub"
                                         << "sub/" << QStringList{QStringLiteral("inner.htm")};
    QTest::newRow("sub by Enter") << "enter sub"
                                  << "sub/" << QStringList{QStringLiteral("inner.htm")};
    // The typed text stands in FOLDER while the file list still shows the working folder.
    QTest::newRow("typing FOLDER runs nothing") << "type folder"
                                                << "elsewhere/" << all;
    // A slash is added to the folder even when it is "/" itself, hence "//". The listing is left
    // empty because reactions() does not compare it for this row.
    QTest::newRow("root") << "double-click /"
                          << "//" << QStringList{};
    // The folder is filled in by the test, since the root depends on the machine.
    QTest::newRow("drive chosen") << "drive"
                                  << "" << QStringList{};
}

// Plays one event, then compares the FOLDER text, the file list and the joined path with the row.
void TestFileAccess::reactions()
{
    QFETCH(QString, event);
    QFETCH(QString, folder);
    QFETCH(QStringList, listing);
    WorkFolder work;
    writeTree(work);
    Program program;
    program.start();
    trigger(program.main, "file_open");
    Access a(program.app.fileaccess());
    QVERIFY(a.w->isVisible());
    const QString wd = work.path();

    if (event.startsWith(QStringLiteral("type *")) || event.startsWith(QStringLiteral("type ?"))) {
        // The old pattern is cleared first so that the keys typed next make up the whole text.
        // mid(5) cuts off "type ", leaving "*.htm" from "type *.htm".
        a.combo()->lineEdit()->clear();
        QTest::keyClicks(a.combo()->lineEdit(), event.mid(5));
    } else if (event == QStringLiteral("type folder")) {
        a.text(2)->clear();
        QTest::keyClicks(a.text(2), wd + QStringLiteral("/elsewhere/"));
    } else if (event.startsWith(QStringLiteral("double-click ")) ||
               event.startsWith(QStringLiteral("enter "))) {
        // Takes everything after the first blank, so both "double-click sub" and "enter sub" give
        // "sub".
        const QString target = event.section(u' ', 1);
        const QString path = target == QStringLiteral("/") ? target : wd + u'/' + target;
        // The row is looked up by full path. A missing entry gives -1, and the check then prints
        // the paths that are there.
        const qsizetype row = a.dir()->entryPaths().indexOf(path);
        QVERIFY2(row >= 0, qPrintable(a.dir()->entryPaths().join(u',')));
        QListWidgetItem* item = a.dir()->item(int(row));
        // The rectangle is in viewport coordinates. A row scrolled out of sight would put the
        // click outside the list.
        a.dir()->scrollToItem(item);
        const QPoint at = a.dir()->visualItemRect(item).center();
        if (event.startsWith(QStringLiteral("enter "))) {
            // The click makes the row current, which Return then acts on.
            QTest::mouseClick(a.dir()->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(a.dir()->folder(), wd); // a single click opens nothing
            QTest::keyClick(a.dir(), Qt::Key_Return);
        } else {
            // A real double-click starts with a press; QTest's double-click event alone has none.
            QTest::mouseClick(a.dir()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(a.dir()->viewport(), Qt::LeftButton, {}, at);
        }
    } else if (event == QStringLiteral("drive")) {
        const QString root = QStorageInfo(wd).rootPath();
        const int index = a.drive()->findData(root);
        QVERIFY2(index >= 0, qPrintable(a.drive()->roots().join(u',')));
        a.drive()->setFocus();
        emit a.drive()->activated(index); // what a choice in the drop-down reports
        // A root such as "/" already ends in a slash and gets no second one, so here "/" is
        // expected and not the "//" of the root row.
        folder = root.endsWith(u'/') ? root : root + u'/';
        QCOMPARE(a.dir()->folder(), root);
        QCOMPARE(a.drive()->currentRoot(), root);
    }

    // An empty folder column stands for the working folder: "" becomes its path with a slash,
    // "sub/" that path followed by "/sub/".
    const QString expected = folder.startsWith(u'/') ? folder : wd + u'/' + folder;
    QCOMPARE(a.text(2)->text(), expected);
    // What lies in the root of the machine is not known beforehand, so these two rows skip the
    // comparison.
    if (event != QStringLiteral("double-click /") && event != QStringLiteral("drive"))
        QCOMPARE(a.files()->names(), listing);
    // Browsing never moves the program's working directory.
    QCOMPARE(QDir::currentPath(), wd);

    // A click on a file names it without its folder; the joined path is plain concatenation.
    if (a.files()->count() > 0) {
        // Takes the last file of the list. In the "typing FOLDER" row the expected joined path
        // starts with the typed "elsewhere/", though the list shows another folder: the text in
        // FOLDER counts.
        const QString name = a.files()->item(a.files()->count() - 1)->text();
        a.clickFile(name);
        QCOMPARE(a.text(1)->text(), name);
        QCOMPARE(a.w->joinedPath(), expected + name);
    }
}

// The visible column holds button numbers. modes() checks buttons 1 to 5 against it, so a button
// not named there must be hidden.
void TestFileAccess::modes_data()
{
    QTest::addColumn<int>("opener"); // 0 FILE OPEN, 1 FILE DELETE, 2 pick
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<QString>("name");    // FILE NAME after opening, "x.txt" typed before
    QTest::addColumn<QString>("pattern"); // FILE TYPE after opening, "*.dat" typed before
    QTest::newRow("open") << 0 << QList<int>{1, 2} << "x.txt"
                          << "*.dat";
    // Delete mode is the one that empties FILE NAME, so a name left from earlier use is not
    // offered for deletion.
    QTest::newRow("delete") << 1 << QList<int>{2, 5} << ""
                            << "*.dat";
    // Pick mode keeps the name but puts its own "*.htm" in place of the typed pattern.
    QTest::newRow("pick") << 2 << QList<int>{3, 4} << "x.txt"
                          << "*.htm";
}

void TestFileAccess::modes()
{
    QFETCH(int, opener);
    QFETCH(QList<int>, visible);
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    WorkFolder work;
    writeTree(work);
    Program program;
    program.start();
    // Shown first in another mode, with the sub folder open and a name and pattern typed.
    trigger(program.main, opener == 1 ? "file_open" : "delete_file");
    Access a(program.app.fileaccess());
    // setFolder() also rewrites the FOLDER text, so "typed/" has to be set after it. The text and
    // the list then differ on purpose, which shows whether the next opening brings them together
    // again.
    a.dir()->setFolder(work.path(QStringLiteral("sub")));
    a.text(2)->setText(QStringLiteral("typed/"));
    a.typeName(QStringLiteral("x.txt"));
    a.combo()->lineEdit()->clear();
    QTest::keyClicks(a.combo()->lineEdit(), QStringLiteral("*.dat"));
    // Button 2 is visible in both open and delete mode, so it closes the dialog whichever came
    // first.
    a.click(2);
    QVERIFY(a.w->isHidden());

    if (opener == 0)
        trigger(program.main, "file_open");
    else if (opener == 1)
        trigger(program.main, "delete_file");
    else
        a.w->openInPickMode();
    QVERIFY(a.w->isVisible());
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(a.button(k)->isVisible(), visible.contains(k));
    QCOMPARE(a.text(1)->text(), name);
    QCOMPARE(a.combo()->currentText(), pattern);
    // Pick mode leaves FOLDER as it was; the others set it from the lists.
    QCOMPARE(a.text(2)->text(),
             opener == 2 ? QStringLiteral("typed/") : work.path(QStringLiteral("sub/")));
    // The sub folder is still open. Its inner.htm passes the "*.htm" of pick mode but not the
    // "*.dat" left in the other two.
    QCOMPARE(a.files()->names(),
             opener == 2 ? QStringList{QStringLiteral("inner.htm")} : QStringList{});

    // Pick mode has its own cancel button, number 3, and hides number 2.
    const int cancel = opener == 2 ? 3 : 2;
    a.click(cancel);
    QVERIFY(a.w->isHidden());
}

void TestFileAccess::emptyNameShowsNotice_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<int>("button");
    QTest::newRow("OPEN") << 0 << 1;
    QTest::newRow("DELETE") << 1 << 5;
    QTest::newRow("OK") << 2 << 4;
}

// Presses the accepting button of each mode with FILE NAME empty. The dialog must stay open and
// unchanged, and no further window may appear.
void TestFileAccess::emptyNameShowsNotice()
{
    QFETCH(int, opener);
    QFETCH(int, button);
    WorkFolder work;
    writeTree(work);
    Program program;
    program.start();
    Access a(program.app.fileaccess());
    if (opener == 0)
        trigger(program.main, "file_open");
    else if (opener == 1)
        trigger(program.main, "delete_file");
    else
        a.w->openInPickMode();
    // Read after the opening, because open and delete mode set this text when the dialog is shown.
    const QString folder = a.text(2)->text();
    a.click(button);
    MessageDialog* message = program.app.message();
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), notice);
    // Guards the constant itself: a blank lost in editing would change the size.
    QCOMPARE(notice.size(), 25);
    QVERIFY(a.w->isVisible());
    QVERIFY(a.button(button)->isVisible());
    QCOMPARE(a.text(2)->text(), folder);
    QCOMPARE(a.text(1)->text(), QString());
    // The form may not exist yet, which is just as good as hidden. The same goes for the fileentry
    // widget.
    if (DelForm* form = program.app.delFormIfCreated())
        QVERIFY(form->isHidden());
    if (QWidget* entry = program.main->findChild<QWidget*>(QStringLiteral("fileentry")))
        QVERIFY(entry->isHidden());
}

// A row names a file that goes, or part of a warning, or neither for the cancelled one. deletion()
// relies on this, as an empty gone means that the dialog stays open.
void TestFileAccess::deletion_data()
{
    QTest::addColumn<QString>("name");    // typed into FILE NAME
    QTest::addColumn<bool>("confirmed");  // DELETE OK!. pressed
    QTest::addColumn<QString>("gone");    // file expected removed, empty: none
    QTest::addColumn<QString>("warning"); // part of the expected warning, empty: none
    QTest::newRow("confirmed") << "my file.dat" << true << "my file.dat"
                               << "";
    QTest::newRow("Japanese name") << "日本語.txt" << true << "日本語.txt"
                                   << "";
    QTest::newRow("cancelled") << "a.txt" << false << ""
                               << "";
    QTest::newRow("open data file") << "sites.dat" << true << ""
                                    << "data file in use";
    // The same file reached by a roundabout path. It must be refused too, so comparing the typed
    // text with "sites.dat" would not be enough.
    QTest::newRow("open data file, other spelling") << "sub/../sites.dat" << true << ""
                                                    << "data file in use";
    // This text and "Is a directory" below are the system's own English error messages, so these
    // rows depend on platform and language.
    QTest::newRow("missing") << "nothing.txt" << true << ""
                             << "No such file or directory";
    QTest::newRow("folder") << "sub" << true << ""
                            << "Is a directory";
    // The pattern fits a.txt and others, yet nothing may go: the name is taken literally, and no
    // file is called "*.txt".
    QTest::newRow("wildcard matching files") << "*.txt" << true << ""
                                             << "No such file";
    // Here a file really has the question mark in its name, so the literal reading finds and
    // deletes that one.
    QTest::newRow("wildcard, exact name") << "a?.txt" << true << "a?.txt"
                                          << "";
}

void TestFileAccess::deletion()
{
    QFETCH(QString, name);
    QFETCH(bool, confirmed);
    QFETCH(QString, gone);
    QFETCH(QString, warning);
    WorkFolder work;
    writeTree(work);
    // Made before the listing is taken, so it counts among the files that must survive in the
    // other rows. The file system has to allow a question mark in names.
    work.write(QStringLiteral("a?.txt"), "literal");
    // Replaces whatever writeTree() put there, and does so before the program starts and opens its
    // data file.
    work.write(QStringLiteral("sites.dat"), slotBytes(liveFlags({1}), "http://a/"));
    Program program;
    program.start();
    // Taken after the start, so a file the program creates while starting does not look like a
    // change made by the deletion.
    const QStringList before = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QByteArray sites = work.read(QStringLiteral("sites.dat"));
    trigger(program.main, "delete_file");
    Access a(program.app.fileaccess());
    a.typeName(name);
    // Button 5 only brings up del_form. The deletion itself waits for Command3 there, and the
    // cancelled row never presses it.
    a.click(5);
    DelForm* form = program.app.delFormIfCreated();
    QVERIFY(form);
    if (confirmed) {
        auto* ok = form->findChild<QPushButton*>(QStringLiteral("Command3"));
        QVERIFY(ok && ok->isVisible());
        QVERIFY(form->findChild<QPushButton*>(QStringLiteral("Command1"))->isHidden());
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    QStringList expected = before;
    // The listing has no empty names, so an empty gone removes nothing and the folder must be
    // exactly as before. The other names keep their order, which the comparison needs.
    expected.removeAll(gone);
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);
    QCOMPARE(work.read(QStringLiteral("sites.dat")), sites);
    if (warning.isEmpty()) {
        QVERIFY(program.app.warnings().isEmpty());
    } else {
        QCOMPARE(program.app.warnings().size(), 1);
        // The warning must give both the reason and the name as typed, for example
        // "sub/../sites.dat" and not a shortened form.
        QVERIFY2(program.app.warnings().first().contains(warning) &&
                     program.app.warnings().first().contains(name),
                 qPrintable(program.app.warnings().first()));
    }
    // Done: both dialogs hidden. Refused or not confirmed: the dialog stays, in delete mode.
    QCOMPARE(a.w->isVisible(), gone.isEmpty());
    // Button 5 belongs to delete mode alone, so seeing it shows that the mode did not change.
    QVERIFY(a.button(5)->isVisible() || !gone.isEmpty());
    if (!gone.isEmpty())
        QVERIFY(form->isHidden());
    // Holds for each row, also after an attempt to delete the data file: it has to stay open for
    // the rest of the program.
    QVERIFY(program.app.run.data_handle.isOpen());
}

// Deletes one file, then changes the folder while the dialog is hidden. The next opening must show
// what is on disk and not the lists kept from before.
void TestFileAccess::deleteModeRereads()
{
    WorkFolder work;
    writeTree(work);
    Program program;
    program.start();
    trigger(program.main, "delete_file");
    Access a(program.app.fileaccess());
    a.clickFile(QStringLiteral("b.htm"));
    a.click(5);
    QTest::mouseClick(program.app.del_form()->findChild<QPushButton*>(QStringLiteral("Command3")),
                      Qt::LeftButton);
    QVERIFY(a.w->isHidden());
    QVERIFY(program.app.del_form()->isHidden());
    work.write(QStringLiteral("c.htm"), "new");
    QDir(work.path()).mkdir(QStringLiteral("newsub"));

    trigger(program.main, "delete_file");
    QVERIFY(!a.files()->names().contains(QStringLiteral("b.htm")));
    QVERIFY(a.files()->names().contains(QStringLiteral("c.htm")));
    // Sorted by name, so newsub comes before sub. The extra parentheses keep the commas of the
    // braces from splitting the macro's arguments.
    QCOMPARE(a.dir()->subfolderNames(),
             (QStringList{QStringLiteral("newsub"), QStringLiteral("sub")}));
    QCOMPARE(a.text(1)->text(), QString());

    // A folder that has gone gives way to its parent.
    a.dir()->setFolder(work.path(QStringLiteral("newsub")));
    // Moving the list to a folder writes its path into FOLDER with a slash at the end.
    QCOMPARE(a.text(2)->text(), work.path(QStringLiteral("newsub/")));
    a.click(2);
    // rmdir() removes only an empty folder, which newsub still is. It goes while the dialog is
    // hidden, so the next opening meets a folder that no longer exists.
    QDir(work.path()).rmdir(QStringLiteral("newsub"));
    trigger(program.main, "delete_file");
    QCOMPARE(a.dir()->folder(), work.path());
    QCOMPARE(a.text(2)->text(), work.path() + u'/');
}

// Follows a pick from the bookmark dialog to the file access dialog and back. Command3 opens the
// picker, and its OK, button 4, hands over the joined path.
void TestFileAccess::pickFillsBookmarkName()
{
    WorkFolder work;
    writeTree(work);
    Program program;
    program.start();
    trigger(program.main, "bookmark");
    BookMarkF* bookmark = program.app.bookmarkIfCreated();
    QVERIFY(bookmark && bookmark->isVisible());
    // Kept to show that a refused OK does not touch the name.
    const QString before = bookmark->fileName();
    QTest::mouseClick(bookmark->findChild<QPushButton*>(QStringLiteral("Command3")),
                      Qt::LeftButton);
    Access a(program.app.fileaccess());
    QVERIFY(a.w->isVisible());
    // Z.HTM is listed under "*.htm" because the pattern ignores case.
    QCOMPARE(a.files()->names(), (QStringList{QStringLiteral("b.htm"), QStringLiteral("Z.HTM")}));
    // OK with no name leaves the bookmark file name as it was.
    a.click(4);
    QVERIFY(program.app.message()->isVisible());
    QCOMPARE(bookmark->fileName(), before);

    a.clickFile(QStringLiteral("Z.HTM"));
    a.click(4);
    // The bookmark dialog gets the full path, folder and name joined, not just the name that was
    // clicked.
    QCOMPARE(bookmark->fileName(), work.path(QStringLiteral("Z.HTM")));
    QVERIFY(a.w->isHidden());
    QVERIFY(bookmark->isVisible());
    // The pattern stays for the next FILE OPEN.
    trigger(program.main, "file_open");
    QCOMPARE(a.files()->names(), (QStringList{QStringLiteral("b.htm"), QStringLiteral("Z.HTM")}));
}

// Sets the two ways of leaving apart: CANCEL hides the dialog and keeps its state, while closing
// it from the frame deletes it, so that the next opening builds a new one.
void TestFileAccess::closeFromFrameStartsAfresh()
{
    WorkFolder work;
    writeTree(work);
    Program program;
    program.start();
    trigger(program.main, "file_open");
    QPointer<FileAccess> first = program.app.fileaccess();
    Access a(first);
    a.dir()->setFolder(work.path(QStringLiteral("sub")));
    a.typeName(QStringLiteral("kept"));
    // Pick mode changes the pattern to "*.htm" but leaves folder and name alone, which is why the
    // next FILE OPEN finds "kept" beside "*.htm".
    a.w->openInPickMode();
    // CANCEL keeps folder, name and pattern.
    a.click(3);
    trigger(program.main, "file_open");
    QCOMPARE(a.text(1)->text(), QStringLiteral("kept"));
    QCOMPARE(a.combo()->currentText(), QStringLiteral("*.htm"));
    QCOMPARE(a.text(2)->text(), work.path(QStringLiteral("sub/")));

    first->close();
    // The wait is needed before the next opening, which must not meet the old dialog. The helper a
    // belongs to that old dialog and is not used from here on, so b is made for the new one.
    QTRY_VERIFY(first.isNull());
    trigger(program.main, "file_open");
    Access b(program.app.fileaccess());
    QCOMPARE(b.text(1)->text(), QString());
    QCOMPARE(b.combo()->currentText(), QStringLiteral("*.*"));
    // "*.*" is only the text of the box. The drop-down list itself holds no entries.
    QCOMPARE(b.combo()->count(), 0);
    QCOMPARE(b.text(2)->text(), work.path() + u'/');
    QVERIFY(b.files()->names().contains(QStringLiteral("a.txt")));
}

void TestFileAccess::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // A special case: read strictly, "*.*" would ask for a dot, and Makefile has none.
    QTest::newRow("*.* without extension") << "*.*"
                                           << "Makefile" << true;
    QTest::newRow("*.* with extension") << "*.*"
                                        << "a.b.c" << true;
    QTest::newRow("case ignored") << "*.htm"
                                  << "INDEX.HTM" << true;
    QTest::newRow("no partial match") << "*.htm"
                                      << "a.html" << false;
    QTest::newRow("? is one character") << "a?c"
                                        << "abc" << true;
    QTest::newRow("? is not none") << "a?c"
                                   << "ac" << false;
    // Brackets do not form a set of characters as they do in shell patterns, so "[a].txt" matches
    // only a name with real brackets, as the next row shows.
    QTest::newRow("brackets are plain") << "[a].txt"
                                        << "a.txt" << false;
    QTest::newRow("brackets literal") << "[a].txt"
                                      << "[a].txt" << true;
    // The blank after the semicolon is not part of the second pattern, otherwise x.dat would fail.
    QTest::newRow("second of two") << "*.txt; *.dat"
                                   << "x.dat" << true;
    QTest::newRow("empty lists all") << ""
                                     << "x" << true;
    QTest::newRow("Japanese") << "日本*"
                              << "日本語.txt" << true;
}

// Tries FilePattern by itself, with no program or dialog, so a failure here points to the matching
// and not to the lists.
void TestFileAccess::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(FilePattern(pattern).matches(name), matches);
}

QTEST_MAIN(TestFileAccess)
#include "tst_file_access.moc"
