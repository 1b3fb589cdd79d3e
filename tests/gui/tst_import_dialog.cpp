// IMPORT BOOKMARK driven as a user does: Ctrl+L, the file name typed, Enter to read the preview,
// Enter again to import; the options, FILE MENU OPEN, and a list that cannot be written.

#include "gui_fixture.h"
#include "store/data_file.h"
#include "ui/files/file_access.h"
#include "ui/import/import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTableWidget>
#include <unistd.h>

using namespace fixture;

namespace {

const QString firefox = QStringLiteral(ZORVAL_TEST_DATA "/firefox-export.html");

QByteArray sourceBytes()
{
    QFile f(firefox);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestImportDialog : public QObject {
    Q_OBJECT
private slots:
    // Made larger, the preview takes the room and the buttons keep to the corner; the size is
    // kept for the next time, and never below the designed size.
    void resizableSizeKept();
    void typeEnterEnterImports();
    void optionsAndMapping();
    void fileMenuOpenPicks();
    void importOnlyWhatWasPreviewed();
    void failureWritesNothing();
    void unreadableFileIsTold();
    void readRunsWhileTheWindowAnswers();
    void entriesNotReadBackAreTold();

private:
    static ImportDialog* openWithCtrlL(Program& program)
    {
        program.shortcut(Qt::Key_L);
        ImportDialog* dialog = program.app.importDialogIfCreated();
        if (dialog && !QTest::qWaitFor([&] { return dialog->isVisible(); }))
            return nullptr;
        return dialog;
    }
    template <typename T> static T* child(QWidget* dialog, const QString& name)
    {
        return dialog->findChild<T*>(name);
    }
    // The file is read on a thread of its own: until the read has ended.
    static bool readEnded(ImportDialog* dialog)
    {
        return QTest::qWaitFor([&] { return !dialog->isReading(); }, 60'000);
    }
    static void typeAndEnter(ImportDialog* dialog, const QString& name, bool wait = true)
    {
        auto* edit = child<QLineEdit>(dialog, QStringLiteral("Text1"));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        if (wait)
            QVERIFY(readEnded(dialog));
    }
};

void TestImportDialog::typeEnterEnterImports()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LD"));
    folder.write(QStringLiteral("bookmarks.html"), sourceBytes());
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = openWithCtrlL(program);
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), QStringLiteral("import"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("IMPORT BOOKMARK"));
    QCOMPARE(program.action("file_import")->text(), QStringLiteral("IMPORT BOOKMARK"));
    auto* text1 = child<QLineEdit>(dialog, QStringLiteral("Text1"));
    QTRY_COMPARE(QApplication::focusWidget(), text1);
    auto* import = child<QPushButton>(dialog, QStringLiteral("Command1"));
    QCOMPARE(import->text(), QStringLiteral("&IMPORT"));
    QVERIFY(import->isDefault());

    typeAndEnter(dialog, QStringLiteral("bookmarks.html"));
    auto* preview = child<QTableView>(dialog, QStringLiteral("List1"));
    QCOMPARE(preview->model()->rowCount(), 11);
    QCOMPARE(preview->model()->index(5, 0).data().toString(),
             QStringLiteral("javascript: RUNS A SCRIPT, NOT AN ADDRESS: SKIPPED"));
    QCOMPARE(preview->model()->index(4, 2).data().toString(), QStringLiteral("Café 🍰 ケーキ"));
    auto* summary = child<QLabel>(dialog, QStringLiteral("Label2"));
    QVERIFY2(summary->text().contains(QLatin1String("9 will be written")),
             qPrintable(summary->text()));
    QCOMPARE(QApplication::focusWidget(), import);
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LD")); // nothing written yet

    // The second Enter presses the default button.
    QTest::keyClick(import, Qt::Key_Return);
    QVERIFY(readEnded(dialog));
    const QByteArray after = folder.read(QStringLiteral("sites.dat"));
    QCOMPARE(after.size(), 10 * 384); // slot 2 reused, eight added
    QCOMPARE(after.left(384), patternFile("L"));
    QCOMPARE(after.mid(384, 384),
             slotBytes(liveFlags(), "https://news.example.jp/",
                       "\x96\x88\x93\xfa\x82\xcc\x83\x6a\x83\x85\x81\x5b\x83\x58"));
    QCOMPARE(program.app.run.rec_count, 10);
    QCOMPARE(program.main->windowTitle(),
             QStringLiteral("FELDO ZORVAL    Ver1.22       REC:10   DSP:0"));
    QVERIFY2(summary->text().contains(QLatin1String("9 entries of bookmarks.html were written")),
             qPrintable(summary->text()));
    // Read again against the list: what was written is now already there.
    QCOMPARE(preview->model()->index(0, 0).data().toString(),
             QStringLiteral("ALREADY IN THE LIST: SKIPPED"));
    QVERIFY(program.app.warnings().isEmpty());

    // RECORD UNDO takes the whole import back, and main's status line says so.
    program.action("file_undo")->trigger();
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LD"));
    QCOMPARE(program.main->statusText(), QStringLiteral("RECORD UNDO: the import is taken back"));
    program.action("file_redo")->trigger();
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), after);
    QCOMPARE(program.main->statusText(),
             QStringLiteral("RECORD REDO: the import is written again"));
}

void TestImportDialog::optionsAndMapping()
{
    WorkFolder folder;
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    QStringList names{QStringLiteral("Group")};
    for (int k = 1; k <= 24; ++k)
        names << (k == 2 ? QStringLiteral("Other Bookmarks") : QStringLiteral("c%1").arg(k));
    folder.write(QStringLiteral("env001.zvl"), lines(names));
    folder.write(QStringLiteral("bookmarks.html"), sourceBytes());
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = openWithCtrlL(program);
    QVERIFY(dialog);
    typeAndEnter(dialog, QStringLiteral("bookmarks.html"));

    // The folder named like category 2 maps to it; the toolbar is mapped by hand to 5.
    auto* mapping = child<QTableWidget>(dialog, QStringLiteral("List2"));
    QCOMPARE(mapping->rowCount(), 5 + 3); // five folders, three tags
    QCOMPARE(mapping->item(4, 0)->text(), QStringLiteral("FOLDER Other Bookmarks"));
    auto* other = qobject_cast<QComboBox*>(mapping->cellWidget(4, 1));
    QCOMPARE(other->currentIndex(), 2);
    auto* toolbar = qobject_cast<QComboBox*>(mapping->cellWidget(3, 1));
    QCOMPARE(toolbar->currentIndex(), 0);
    toolbar->setCurrentIndex(5);

    // "?" accepted: the cafe comes in; the folder path goes into COMMENT.
    QTest::mouseClick(child<QCheckBox>(dialog, QStringLiteral("Check3")), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(dialog, QStringLiteral("Check4")), Qt::LeftButton);
    auto* preview = child<QTableView>(dialog, QStringLiteral("List1"));
    QCOMPARE(preview->model()->index(4, 0).data().toString(),
             QStringLiteral("NEW, CHARACTERS SHIFT-JIS CANNOT HOLD: WRITTEN"));
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    const QByteArray after = folder.read(QStringLiteral("sites.dat"));
    QCOMPARE(after.size(), 10 * 384);
    QCOMPARE(after.mid(8 * 384, 384),
             slotBytes(liveFlags({5}), "https://toolbar.example.jp/",
                       "\x83\x63\x81\x5b\x83\x8b\x83\x6f\x81\x5b\x82\xcc\x8d\x80\x96\xda",
                       "Bookmarks Toolbar"));
    QCOMPARE(after.mid(9 * 384, 24), liveFlags({2}));
}

void TestImportDialog::fileMenuOpenPicks()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("bookmarks.html"), sourceBytes());
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = openWithCtrlL(program);
    QVERIFY(dialog);
    auto* pick = child<QPushButton>(dialog, QStringLiteral("Command3"));
    QCOMPARE(pick->text(), QStringLiteral("&FILE MENU OPEN"));
    QTest::mouseClick(pick, Qt::LeftButton);
    FileAccess* access = program.app.fileaccessIfCreated();
    QVERIFY(access);
    QTRY_VERIFY(access->isVisible());
    QCOMPARE(access->mode(), FileAccess::Mode::Pick);
    QCOMPARE(child<QComboBox>(access, QStringLiteral("Combo1"))->currentText(),
             QStringLiteral("*.htm;*.html"));
    auto* name = child<QLineEdit>(access, QStringLiteral("Text1"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("bookmarks.html"));
    QTest::mouseClick(child<QPushButton>(access, QStringLiteral("Command4")), Qt::LeftButton);
    QTRY_VERIFY(!access->isVisible());
    QVERIFY(readEnded(dialog));
    QCOMPARE(dialog->fileName(), access->joinedPath());
    QCOMPARE(int(dialog->plan().entries.size()), 11);

    // The bookmark dialog's pick mode still fills the bookmark file name.
    QVERIFY(program.app.bookmark());
}

// IMPORT with a name the preview has not read reads it first and writes nothing.
void TestImportDialog::importOnlyWhatWasPreviewed()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("bookmarks.html"), sourceBytes());
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = openWithCtrlL(program);
    QVERIFY(dialog);
    auto* edit = child<QLineEdit>(dialog, QStringLiteral("Text1"));
    QTest::keyClicks(edit, QStringLiteral("bookmarks.html"));
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(readEnded(dialog));
    QCOMPARE(int(dialog->plan().entries.size()), 11);
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), QByteArray());
    // An entry appended after the preview: the preview is read again, nothing written.
    program.type(1, QStringLiteral("https://news.example.jp"));
    QTest::mouseClick(program.button(1), Qt::LeftButton);
    QCOMPARE(program.app.run.rec_count, 1);
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(readEnded(dialog));
    QCOMPARE(folder.read(QStringLiteral("sites.dat")).size(), 384);
    QCOMPARE(dialog->plan().entries.at(0).entry.state, bookmark_in::State::InList);
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(readEnded(dialog));
    QCOMPARE(folder.read(QStringLiteral("sites.dat")).size(), 9 * 384);
    // CANCEL hides and keeps the name.
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command2")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(openWithCtrlL(program), dialog);
    QCOMPARE(dialog->fileName(), QStringLiteral("bookmarks.html"));
}

// The list open read-only (another copy of the program holds it): told, nothing written.
void TestImportDialog::failureWritesNothing()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LDL"));
    folder.write(QStringLiteral("bookmarks.html"), sourceBytes());
    DataFile other;
    QCOMPARE(other.open(folder.path(QStringLiteral("sites.dat")), nullptr),
             DataFile::OpenResult::Opened);
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = openWithCtrlL(program);
    QVERIFY(dialog);
    typeAndEnter(dialog, QStringLiteral("bookmarks.html"));
    const int warningsBefore = int(program.app.warnings().size());
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(int(program.app.warnings().size()), warningsBefore + 1);
    QVERIFY2(program.app.warnings().last().contains(QLatin1String("nothing was written")),
             qPrintable(program.app.warnings().last()));
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LDL"));
    QCOMPARE(program.app.run.rec_count, 3);
}

void TestImportDialog::unreadableFileIsTold()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("garbage.html"), QByteArray("\0\x01\x02binary", 9));
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = openWithCtrlL(program);
    QVERIFY(dialog);
    typeAndEnter(dialog, QStringLiteral("garbage.html"));
    QCOMPARE(program.app.warnings().size(), 1);
    QVERIFY(program.app.warnings().first().contains(QLatin1String("binary data")));
    QCOMPARE(child<QTableView>(dialog, QStringLiteral("List1"))->model()->rowCount(), 0);
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), QByteArray());
}

// A large file is read while the window goes on taking the user's clicks; its progress shows after
// a moment, and CANCEL there leaves the preview, the summary and the data file as they were.
void TestImportDialog::readRunsWhileTheWindowAnswers()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LD"));
    folder.write(QStringLiteral("bookmarks.html"), sourceBytes());
    QByteArray big = "<DL><p><DT><H3>大量</H3><DL><p>\n";
    // Large enough that the lanes take longer than the progress's delay, even on a quiet machine.
    for (int i = 0; i < 480'000; ++i)
        big += "<DT><A HREF=\"https://www.example.jp/" + QByteArray::number(i) +
               "/index.html\" ADD_DATE=\"1700000000\">" +
               QStringLiteral("名前 %1 ページ").arg(i).toUtf8() + "</A>\n";
    big += "</DL><p></DL>\n";
    folder.write(QStringLiteral("big.html"), big);
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = openWithCtrlL(program);
    QVERIFY(dialog);
    typeAndEnter(dialog, QStringLiteral("bookmarks.html"));
    auto* preview = child<QTableView>(dialog, QStringLiteral("List1"));
    auto* summary = child<QLabel>(dialog, QStringLiteral("Label2"));
    auto* mapping = child<QTableWidget>(dialog, QStringLiteral("List2"));
    auto* progress = child<QProgressBar>(dialog, QStringLiteral("import_progress"));
    auto* cancel = child<QPushButton>(dialog, QStringLiteral("import_cancel"));
    auto* import = child<QPushButton>(dialog, QStringLiteral("Command1"));
    QVERIFY(progress && cancel);
    QVERIFY(!progress->isVisible() && !cancel->isVisible()); // a small file: no progress shown
    QCOMPARE(preview->model()->rowCount(), 11);
    const QString summaryBefore = summary->text();
    const int mappingBefore = mapping->rowCount();
    const QString shownBefore = preview->model()->index(4, 2).data().toString();

    typeAndEnter(dialog, QStringLiteral("big.html"), false);
    // Enter has returned while the file is still being read.
    QVERIFY(dialog->isReading());
    QVERIFY(!import->isEnabled());
    QTRY_VERIFY(progress->isVisible());
    QVERIFY(dialog->isReading());
    QCOMPARE(cancel->text(), QStringLiteral("CA&NCEL"));
    QCOMPARE(progress->accessibleName(), QStringLiteral("Reading the bookmark file"));
    QCOMPARE(cancel->accessibleName(), QStringLiteral("CANCEL READING"));
    // The window takes clicks and keys meanwhile.
    auto* check1 = child<QCheckBox>(dialog, QStringLiteral("Check1"));
    QTest::mouseClick(check1, Qt::LeftButton);
    QVERIFY(check1->isChecked());
    QTest::keyClick(check1, Qt::Key_Space);
    QVERIFY(!check1->isChecked());
    QTRY_VERIFY(progress->value() > 0);
    QVERIFY2(dialog->isReading(), "the file was read before the test could cancel it");

    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!dialog->isReading());
    QVERIFY(!progress->isVisible() && !cancel->isVisible());
    QVERIFY(import->isEnabled());
    QCOMPARE(dialog->plan().file, QStringLiteral("bookmarks.html"));
    QCOMPARE(preview->model()->rowCount(), 11);
    QCOMPARE(preview->model()->index(4, 2).data().toString(), shownBefore);
    QCOMPARE(summary->text(), summaryBefore);
    QCOMPARE(mapping->rowCount(), mappingBefore);
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LD"));
    QVERIFY(program.app.warnings().isEmpty());
    // Nothing of the cancelled read comes in later.
    QTest::qWait(300);
    QCOMPARE(preview->model()->rowCount(), 11);
    QCOMPARE(summary->text(), summaryBefore);

    // Escape stops a read that shows its progress and leaves the window up; the next Escape is
    // CANCEL.
    typeAndEnter(dialog, QStringLiteral("big.html"), false);
    QTRY_VERIFY(progress->isVisible());
    QVERIFY(dialog->isReading());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!dialog->isReading());
    QVERIFY(dialog->isVisible());
    QCOMPARE(preview->model()->rowCount(), 11);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog->isVisible());
    QVERIFY(openWithCtrlL(program) == dialog);

    // Closed from its frame while a read runs: the read ends with the window.
    typeAndEnter(dialog, QStringLiteral("big.html"), false);
    QVERIFY(dialog->isReading());
    dialog->close();
    QTRY_VERIFY(!program.app.importDialogIfCreated());
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LD"));
}

void TestImportDialog::resizableSizeKept()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), QByteArray());
    QSize designed;
    {
        Program program;
        QVERIFY(program.start());
        ImportDialog* dialog = program.app.importDialog();
        dialog->showImport();
        designed = dialog->size();
        auto* list = dialog->findChild<QTableView*>(QStringLiteral("List1"));
        auto* button = dialog->findChild<QWidget*>(QStringLiteral("Command1"));
        const QRect listBefore = list->geometry();
        const QRect buttonBefore = button->geometry();
        dialog->resize(designed + QSize(100, 80));
        QCOMPARE(list->size(), listBefore.size() + QSize(100, 80));
        QCOMPARE(button->geometry(), buttonBefore.translated(100, 80));
        dialog->resize(10, 10); // no smaller than designed
        QCOMPARE(dialog->size(), designed);
        dialog->resize(designed + QSize(100, 80));
        dialog->close();
    }
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = program.app.importDialog();
    dialog->showImport();
    QCOMPARE(dialog->size(), designed + QSize(100, 80));
}

// Entries whose texts cannot be read back from their temporary file: their preview row says why,
// IMPORT writes each as a deleted slot and tells it once.
void TestImportDialog::entriesNotReadBackAreTold()
{
    WorkFolder folder;
    folder.writeStandard();
    // Past 4 MiB of texts the entries' texts go to the temporary file.
    constexpr int Links = 60'000;
    QByteArray big = "<DL><p>\n";
    for (int i = 0; i < Links; ++i)
        big += "<DT><A HREF=\"https://www.example.jp/" + QByteArray::number(i) + "/index.html\">" +
               QStringLiteral("名前 %1 ページ").arg(i).toUtf8() + "</A>\n";
    big += "</DL><p>\n";
    folder.write(QStringLiteral("big.html"), big);
    Program program;
    QVERIFY(program.start());
    ImportDialog* dialog = openWithCtrlL(program);
    QVERIFY(dialog);
    typeAndEnter(dialog, QStringLiteral("big.html"));
    QCOMPARE(int(dialog->plan().entries.size()), Links);
    // The temporary file the entries' texts are kept in has no name left.
    QCOMPARE(emptyOpenFiles("/zorval-import-"), 1);

    // A row far from those on screen is read from the file again.
    const QAbstractItemModel* preview = child<QTableView>(dialog, QStringLiteral("List1"))->model();
    QCOMPARE(preview->index(30'000, 1).data().toString(),
             QStringLiteral("its entries cannot be read back from their temporary file: "
                            "Input/output error"));
    // The last entries were still in memory.
    QCOMPARE(preview->index(Links - 1, 1).data().toString(),
             QStringLiteral("https://www.example.jp/59999/index.html"));

    const qsizetype warningsBefore = program.app.warnings().size();
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(program.app.warnings().mid(warningsBefore),
             QStringList{QStringLiteral("Some imported entries could not be read back from their "
                                        "temporary file (Input/output error) and were written as "
                                        "deleted slots.")});
    const QByteArray stored = folder.read(QStringLiteral("sites.dat"));
    QCOMPARE(stored.size(), qsizetype(Links) * 384);
    QCOMPARE(stored.left(384), QByteArray(24, '?') + QByteArray(360, ' '));
    QCOMPARE(stored.right(384),
             slotBytes(liveFlags(), "https://www.example.jp/59999/index.html",
                       "\x96\xbc\x91\x4f 59999 \x83\x79\x81\x5b\x83\x57")); // 名前 59999 ページ
}

QTEST_MAIN(TestImportDialog)
#include "tst_import_dialog.moc"
