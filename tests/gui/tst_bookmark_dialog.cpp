// The bookmark dialog driven through MAKE BOOKMARK, its text box and its buttons over a temporary
// working folder.

#include "bookmark_expected.h"
#include "gui_fixture.h"
#include "ui/export/bookmark_dialog.h"

#include <QLabel>
#include <QSignalSpy>

using namespace fixture;

namespace {

// Two slots, the second deleted; expected entry lines follow the file's rules.
QByteArray twoSlots()
{
    // Slot 1 has its first flag set and spaces inside its address; slot 2 is deleted and holds
    // characters special to HTML. Each slot is 384 bytes, so the file is 768.
    return slotBytes(liveFlags({1}), "http://one.example/ a b", "First site", "note") +
           slotBytes(deletedFlags, "http://two.example/", "Second & <last>");
}

QByteArray expectedFile(const QByteArray& title)
{
    return expected::head(title) + expected::entry("http://one.example/ab", "Firstsite") +
           expected::entry("http://two.example/", "Second&amp;&lt;last&gt;") + expected::tail;
}

} // namespace

// Each test builds its own working folder and program, so none depends on another's files or
// dialog. Together they pin down the dialog's life: GENERATE and CANCEL hide it with its text
// kept, the close box destroys it, and a failed write leaves it on screen.
class TestBookmarkDialog : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void makeBookmarkTypeAndGenerate();
    void cancelKeepsText();
    void closeFromFrameStartsAfresh();
    void failureWarnsAndStaysOpen();

private:
    // Gives null when the main window never becomes active or no dialog exists afterwards. QVERIFY
    // cannot be used here, since it returns without a value; callers check the pointer instead.
    static BookMarkF* openWithCtrlM(Program& program)
    {
        program.main->activateWindow();
        if (!QTest::qWaitForWindowActive(program.main))
            return nullptr;
        program.text(1)->setFocus();
        QTest::keyClick(program.text(1), Qt::Key_M, Qt::ControlModifier);
        return program.app.bookmarkIfCreated();
    }
    static QLineEdit* text1(BookMarkF* dialog)
    {
        return dialog->findChild<QLineEdit*>(QStringLiteral("Text1"));
    }
    static QPushButton* button(BookMarkF* dialog, int k)
    {
        return dialog->findChild<QPushButton*>(QStringLiteral("Command%1").arg(k));
    }
    // The old text is selected and deleted first, because the box starts out filled and typed keys
    // would otherwise add to it.
    static void typeName(BookMarkF* dialog, const QString& name)
    {
        QLineEdit* edit = text1(dialog);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, name);
    }
};

void TestBookmarkDialog::layout()
{
    // The folder comes before the program, which finds its files through the current directory.
    // Locals die in reverse order, so the program also ends before the folder goes.
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    BookMarkF* dialog = openWithCtrlM(program);
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), QStringLiteral("BookMark_F"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("BOOKMARK(NETSCAPE)"));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("BOOKMARK FILENAME"));
    QCOMPARE(button(dialog, 1)->text(), QStringLiteral("GENERATE BOOKMARK FILE"));
    QCOMPARE(button(dialog, 2)->text(), QStringLiteral("CANCEL"));
    QCOMPARE(button(dialog, 3)->text(), QStringLiteral("FILE MENU OPEN"));
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->isVisible());
}

void TestBookmarkDialog::makeBookmarkTypeAndGenerate()
{
    WorkFolder folder;
    // The quotes in the title must come out as &quot; in the generated file.
    folder.writeStandard(QStringLiteral("sites.dat"), QStringLiteral("My \"Sites\""));
    folder.write(QStringLiteral("sites.dat"), twoSlots());
    Program program;
    QVERIFY(program.start());
    // The count includes the deleted slot: 768 / 384 = 2.
    QCOMPARE(program.app.run.rec_count, 2);
    BookMarkF* dialog = openWithCtrlM(program);
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(text1(dialog)->text(), QStringLiteral("BookMark.htm"));

    typeName(dialog, QStringLiteral("out.htm"));
    QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(folder.read(QStringLiteral("out.htm")), expectedFile("My &quot;Sites&quot;"));
    // The typed name replaces the default one, so no second file may appear under it.
    QVERIFY(!folder.exists(QStringLiteral("BookMark.htm")));
    // Generating only reads the data file; its bytes must stay as they were.
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), twoSlots());
    QVERIFY(program.app.warnings().isEmpty());

    // Shown again, the dialog holds the name last typed.
    QCOMPARE(openWithCtrlM(program), dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(text1(dialog)->text(), QStringLiteral("out.htm"));
}

void TestBookmarkDialog::cancelKeepsText()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    BookMarkF* dialog = openWithCtrlM(program);
    QVERIFY(dialog);
    typeName(dialog, QStringLiteral("kept.htm"));
    QTest::mouseClick(button(dialog, 2), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isVisible());
    QVERIFY(!folder.exists(QStringLiteral("kept.htm")));
    // The same pointer comes back, so CANCEL hid the dialog and did not delete it. That is why the
    // typed name survives although no file was written.
    QCOMPARE(openWithCtrlM(program), dialog);
    QCOMPARE(text1(dialog)->text(), QStringLiteral("kept.htm"));
}

void TestBookmarkDialog::closeFromFrameStartsAfresh()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    // QPointer turns null when the dialog is deleted, where a plain pointer would dangle.
    QPointer<BookMarkF> dialog = openWithCtrlM(program);
    QVERIFY(dialog);
    typeName(dialog, QStringLiteral("other.htm"));
    QVERIFY(dialog->close()); // what the close box does
    // Deletion may wait for the event loop, so the check is retried.
    QTRY_VERIFY(dialog.isNull());
    // The program must forget the deleted dialog too, or the next Ctrl+M would reach for it
    // instead of building one with the default name.
    QVERIFY(!program.app.bookmarkIfCreated());
    BookMarkF* fresh = openWithCtrlM(program);
    QVERIFY(fresh);
    QTRY_VERIFY(fresh->isVisible());
    QCOMPARE(text1(fresh)->text(), QStringLiteral("BookMark.htm"));
}

void TestBookmarkDialog::failureWarnsAndStaysOpen()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), twoSlots());
    Program program;
    QVERIFY(program.start());
    BookMarkF* dialog = openWithCtrlM(program);
    QVERIFY(dialog);
    // The spy has to be connected before the click, as it records only signals sent after that.
    QSignalSpy warned(&program.app, &AppContext::warned);
    // The folder "missing" does not exist, so the file cannot be created.
    typeName(dialog, QStringLiteral("missing/out.htm"));
    QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    QTRY_COMPARE(warned.count(), 1);
    const QString text = warned.at(0).at(0).toString();
    // Only the start is compared; the reason after the colon is left open.
    QVERIFY2(text.startsWith(QStringLiteral("Cannot write bookmark file \"missing/out.htm\": ")),
             qPrintable(text));
    QVERIFY(dialog->isVisible());
    // The name stays in the box, so the user can correct it and try again.
    QCOMPARE(text1(dialog)->text(), QStringLiteral("missing/out.htm"));
    // The failed attempt must leave neither a new folder nor a partly written file. entryList
    // sorts by name, which sets the order expected here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({QStringLiteral("env.dat"), QStringLiteral("env001.zvl"),
                          QStringLiteral("sites.dat")}));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestBookmarkDialog)
#include "tst_bookmark_dialog.moc"
