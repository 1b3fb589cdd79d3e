// The export options of BookMark_F: off at first, ticked with the mouse, used by GENERATE and
// remembered in the working folder's zorval.ini from one showing and one run to the next.

#include "bookmark_expected.h"
#include "gui_fixture.h"
#include "ui/export/bookmark_dialog.h"

#include <QSettings>

using namespace fixture;

namespace {

// Slot 1 live in category 1, slot 2 deleted.
QByteArray twoSlots()
{
    // The blank in "First site" is deliberate: the entries expected further down read "Firstsite",
    // so the title has to lose it on the way into the bookmark file.
    return slotBytes(liveFlags({1}), "http://one.example/", "First site", "note") +
           slotBytes(deletedFlags, "http://two.example/", "Second");
}

// The head expected when the UTF-8 box is ticked. The file is compared as a whole, so each CR LF
// and the Japanese text must match byte for byte. The title goes in twice, under TITLE and under
// H1.
QByteArray utf8Head(const QByteArray& title)
{
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
           "<!-- これは FELDO ZORVAL Ver1.2 によって生成されたﾌｧｲﾙです｡\r\n"
           "ﾌﾟﾛｸﾞﾗﾑが読み書きを実行します｡\r\n"
           "編集禁止! -->\r\n"
           "<TITLE>" +
           title + " のﾌﾞｯｸﾏｰｸ</TITLE>\r\n<H1>" + title + " のﾌﾞｯｸﾏｰｸ</H1>\r\n<DL><p>\r\n";
}

} // namespace

// Qt Test runs the private slots as tests. The helpers sit in a plain private section so that they
// are not taken for tests.
class TestExportOptions : public QObject {
    Q_OBJECT
private slots:
    void offByDefault();
    void tickedOptionsShapeTheFileAndAreRemembered();

private:
    // Gives null both when the shortcut created no dialog and when the dialog did not become
    // visible in time. QVERIFY cannot stand here, since it returns without a value, so the callers
    // check the result.
    static BookMarkF* open(Program& program)
    {
        program.shortcut(Qt::Key_M);
        BookMarkF* dialog = program.app.bookmarkIfCreated();
        if (dialog && !QTest::qWaitFor([&] { return dialog->isVisible(); }))
            return nullptr;
        return dialog;
    }
    static QCheckBox* box(BookMarkF* dialog, int k)
    {
        return dialog->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(k));
    }
    // Only clicks. The callers wait for the dialog to hide before they read BookMark.htm.
    static void generate(BookMarkF* dialog)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Command1")),
                          Qt::LeftButton);
    }
};

void TestExportOptions::offByDefault()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), twoSlots());
    Program program;
    QVERIFY(program.start());
    BookMarkF* dialog = open(program);
    QVERIFY(dialog);
    const QStringList captions{QStringLiteral("&UTF-8"), QStringLiteral("&LEAVE OUT DELETED"),
                               QStringLiteral("&GROUP BY CATEGORY")};
    // The boxes count from 1 and the list from 0, so Check1 is compared with captions[0],
    // "&UTF-8".
    for (int k = 1; k <= 3; ++k) {
        QVERIFY(box(dialog, k));
        QCOMPARE(box(dialog, k)->text(), captions[k - 1]);
        QVERIFY(!box(dialog, k)->isChecked());
        QVERIFY(box(dialog, k)->isVisible());
    }
    generate(dialog);
    QTRY_VERIFY(!dialog->isVisible());
    // With nothing ticked the deleted slot 2 is still written, after slot 1.
    QCOMPARE(folder.read(QStringLiteral("BookMark.htm")),
             expected::head("My Sites") + expected::entry("http://one.example/", "Firstsite") +
                 expected::entry("http://two.example/", "Second") + expected::tail);
    // Nothing was chosen, so no settings file was made.
    QVERIFY(!folder.exists(QStringLiteral("zorval.ini")));
}

void TestExportOptions::tickedOptionsShapeTheFileAndAreRemembered()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), twoSlots());
    {
        // The first run has a block of its own, so this Program is destroyed before zorval.ini is
        // read and before the second one starts in the same folder.
        Program program;
        QVERIFY(program.start());
        BookMarkF* dialog = open(program);
        QVERIFY(dialog);
        QTest::mouseClick(box(dialog, 1), Qt::LeftButton);
        QTest::mouseClick(box(dialog, 2), Qt::LeftButton);
        generate(dialog);
        QTRY_VERIFY(!dialog->isVisible());
        // Check1 changes the head and Check2 drops the entry of slot 2.
        QCOMPARE(folder.read(QStringLiteral("BookMark.htm")),
                 utf8Head("My Sites") + expected::entry("http://one.example/", "Firstsite") +
                     expected::tail);

        // Closed from its frame, the dialog comes back with the options as they were left.
        QPointer<BookMarkF> old = dialog;
        // The QPointer turns null once the old dialog is deleted. Without that wait open() could
        // be handed the old one, and its boxes would prove nothing about remembering.
        QVERIFY(dialog->close());
        QTRY_VERIFY(old.isNull());
        dialog = open(program);
        QVERIFY(dialog);
        QVERIFY(box(dialog, 1)->isChecked());
        QVERIFY(box(dialog, 2)->isChecked());
        QVERIFY(!box(dialog, 3)->isChecked());

        // Grouped: the category's folder takes its name from the category box.
        QTest::mouseClick(box(dialog, 1), Qt::LeftButton);
        // Check2 stays ticked from before, so this pass has UTF-8 off and the other two on.
        QTest::mouseClick(box(dialog, 3), Qt::LeftButton);
        generate(dialog);
        QTRY_VERIFY(!dialog->isVisible());
        // The plain head is back, and the entry moves four blanks further in, below its folder.
        // Comparing the whole file also shows that the earlier output was replaced, not added to.
        QCOMPARE(folder.read(QStringLiteral("BookMark.htm")),
                 expected::head("My Sites") +
                     "    <DT><H3 ADD_DATE=\"000000000\" LAST_MODIFIED=\"000000000\">cat1</H3>\r\n"
                     "    <DL><p>\r\n" +
                     "    " + expected::entry("http://one.example/", "Firstsite") +
                     "    </DL><p>\r\n" + expected::tail);
    }
    QSettings ini(folder.path(QStringLiteral("zorval.ini")), QSettings::IniFormat);
    // A missing key would read as false too, so it is the two true values below that show the
    // choices reached the file.
    QCOMPARE(ini.value(QStringLiteral("export/utf8")).toBool(), false);
    QCOMPARE(ini.value(QStringLiteral("export/leaveOutDeleted")).toBool(), true);
    QCOMPARE(ini.value(QStringLiteral("export/groupByCategory")).toBool(), true);
    // The next run starts with them.
    Program again;
    QVERIFY(again.start());
    BookMarkF* dialog = open(again);
    QVERIFY(dialog);
    QVERIFY(!box(dialog, 1)->isChecked());
    QVERIFY(box(dialog, 2)->isChecked());
    QVERIFY(box(dialog, 3)->isChecked());
    // The data file was only read.
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), twoSlots());
}

// Supplies main() with a QApplication. The .moc include has to follow because a Q_OBJECT class is
// defined in this .cpp.
QTEST_MAIN(TestExportOptions)
#include "tst_export_options.moc"
