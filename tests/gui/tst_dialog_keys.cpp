// The keys every window answers as a desktop dialog does, with real key events: Escape closes,
// Enter presses the window's main button unless a list has the focus, Tab leaves FIND's table,
// and the buttons and options of the added windows carry access letters.

#include "gui_fixture.h"
#include "ui/environment/envcont.h"
#include "ui/export/bookmark_dialog.h"
#include "ui/files/file_access.h"
#include "ui/files/file_entry.h"
#include "ui/files/message_dialog.h"
#include "ui/find/find_window.h"
#include "ui/import/import_dialog.h"
#include "ui/links/link_check_window.h"
#include "ui/main/del_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <functional>

using namespace fixture;

namespace {

QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// The key pressed where the user's keyboard sends it: the focused control of the active window.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A tool window over main is active with main; its own focus control has the keys.
    QWidget* target = window->focusWidget();
    QTest::keyClick(target ? target : window, key, mods);
}

void typeInto(QWidget* window, const char* box, const QString& text)
{
    auto* edit = window->findChild<QLineEdit*>(QLatin1String(box));
    QVERIFY(edit);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestDialogKeys : public QObject {
    Q_OBJECT
private slots:
    void splash();
    void escapeClosesEveryDialog();
    void enterPressesTheMainButton();
    void enterIsLeftToLists();
    void tabLeavesFindTable();
    void addedWindowsHaveAccessLetters();
};

void TestDialogKeys::splash()
{
    WorkFolder folder;
    folder.writeStandard();
    {
        Program program;
        press(program.opening, Qt::Key_Escape);
        QVERIFY(program.app.ended());
        QVERIFY(!program.app.main());
    }
    Program program;
    press(program.opening, Qt::Key_Return);
    QVERIFY(program.app.main());
    QVERIFY(!program.app.ended());
}

// Each window opened as the user opens it, then Escape: the window is gone (hidden or discarded)
// and nothing stored has changed.
void TestDialogKeys::escapeClosesEveryDialog()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LLD"));
    Program program;
    QVERIFY(program.start());
    const QByteArray before = folder.read(QStringLiteral("sites.dat"));
    const QByteArray envBefore = folder.read(QStringLiteral("env.dat"));

    const struct {
        const char* window;
        std::function<void()> open;
    } rows[] = {
        {"del_form",
         [&] {
             program.shortcut(Qt::Key_N);
             program.shortcut(Qt::Key_D);
         }},
        {"Message", [&] { program.app.show_notice(QStringLiteral("a notice")); }},
        {"envcont", [&] { program.shortcut(Qt::Key_E); }},
        {"item", [&] { program.shortcut(Qt::Key_I); }},
        {"fileaccess", [&] { program.shortcut(Qt::Key_O); }},
        {"fileaccess", [&] { program.shortcut(Qt::Key_K); }},
        {"fileaccess",
         [&] {
             // From the FILE TYPE box, an editable list.
             program.shortcut(Qt::Key_O);
             program.app.fileaccess()->findChild<QComboBox*>(QStringLiteral("Combo1"))->setFocus();
         }},
        {"fileentry", [&] { program.app.fileentry()->showModeless(); }},
        {"BookMark_F", [&] { program.shortcut(Qt::Key_M); }},
        {"import", [&] { program.shortcut(Qt::Key_L); }},
        {"find", [&] { program.shortcut(Qt::Key_F); }},
        {"linkcheck", [&] { program.app.linkcheck()->show(); }},
    };
    for (const auto& row : rows) {
        row.open();
        QWidget* window = topLevel(row.window);
        QVERIFY2(window, row.window);
        press(window, Qt::Key_Escape);
        QVERIFY2(!topLevel(row.window), row.window);
    }
    // The first Escape in envcont was its CANCEL: the caption still shows the last refresh.
    QCOMPARE(program.main->windowTitle(),
             QStringLiteral("FELDO ZORVAL    Ver1.22       REC:3   DSP:1"));
    QVERIFY(!program.app.ended());
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), before);
    QCOMPARE(folder.read(QStringLiteral("env.dat")), envBefore);

    // Locked envcont has OK only; Escape acts as its close box, which is OK.
    EnvCont* env = program.app.envcont();
    env->setLockedMode(true);
    env->show();
    press(env, Qt::Key_Escape);
    QVERIFY(!env->isVisible());
}

void TestDialogKeys::enterPressesTheMainButton()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    folder.write(QStringLiteral("other.dat"), QByteArray());
    Program program;
    QVERIFY(program.start());

    // del_form: Enter on a focused CANCEL cancels; elsewhere OK marks the shown slot deleted.
    program.shortcut(Qt::Key_N);
    program.shortcut(Qt::Key_D);
    QWidget* del = topLevel("del_form");
    QVERIFY(del);
    del->findChild<QPushButton*>(QStringLiteral("Command2"))->setFocus();
    press(del, Qt::Key_Return);
    QVERIFY(!del->isVisible());
    QCOMPARE(folder.read(QStringLiteral("sites.dat")), patternFile("LL"));
    program.shortcut(Qt::Key_D);
    QVERIFY(del->isVisible());
    press(del, Qt::Key_Return);
    QVERIFY(!del->isVisible());
    QCOMPARE(folder.read(QStringLiteral("sites.dat")).left(24), deletedFlags);

    // The notice: OK.
    program.app.show_notice(QStringLiteral("a notice"));
    QWidget* notice = topLevel("Message");
    press(notice, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!notice->isVisible());

    // FILE NAME in open mode: OPEN, which asks for the environment slot.
    program.shortcut(Qt::Key_O);
    QWidget* access = topLevel("fileaccess");
    QVERIFY(access);
    typeInto(access, "Text1", QStringLiteral("other.dat"));
    press(access, Qt::Key_Return);
    QVERIFY(topLevel("fileentry"));
    press(topLevel("fileentry"), Qt::Key_Escape);

    // In delete mode: DELETE, which asks through del_form in file mode; nothing is deleted yet.
    program.shortcut(Qt::Key_K);
    typeInto(access, "Text1", QStringLiteral("other.dat"));
    press(access, Qt::Key_Return);
    QVERIFY(topLevel("del_form"));
    QVERIFY(program.app.del_form()->isFileMode());
    QVERIFY(QFile::exists(QStringLiteral("other.dat")));
    press(topLevel("del_form"), Qt::Key_Escape);
    press(access, Qt::Key_Escape);

    // BookMark_F: GENERATE; in pick mode FILE NAME's OK puts the path into its box.
    program.shortcut(Qt::Key_M);
    QWidget* bookmark = topLevel("BookMark_F");
    QVERIFY(bookmark);
    QTest::mouseClick(bookmark->findChild<QPushButton*>(QStringLiteral("Command3")),
                      Qt::LeftButton);
    QVERIFY(topLevel("fileaccess"));
    typeInto(access, "Text1", QStringLiteral("picked.htm"));
    press(access, Qt::Key_Return);
    auto* name = bookmark->findChild<QLineEdit*>(QStringLiteral("Text1"));
    QVERIFY2(name->text().endsWith(QLatin1String("/picked.htm")), qPrintable(name->text()));
    typeInto(bookmark, "Text1", QStringLiteral("out.htm"));
    press(bookmark, Qt::Key_Return);
    QVERIFY(QFile::exists(QStringLiteral("out.htm")));
}

// A list that uses Enter keeps it: Enter in FOLDER SELECT opens the folder, in FIND's table it
// shows the row's entry; neither presses a button of the window.
void TestDialogKeys::enterIsLeftToLists()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LL"));
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    Program program;
    QVERIFY(program.start());

    program.shortcut(Qt::Key_O);
    QWidget* access = topLevel("fileaccess");
    typeInto(access, "Text1", QStringLiteral("sites.dat"));
    auto* dir1 = access->findChild<QListWidget*>(QStringLiteral("Dir1"));
    dir1->setFocus();
    const QList<QListWidgetItem*> sub = dir1->findItems(QStringLiteral("sub"), Qt::MatchEndsWith);
    QCOMPARE(sub.size(), 1);
    dir1->setCurrentItem(sub.first());
    press(access, Qt::Key_Return);
    QVERIFY(!topLevel("fileentry"));
    QVERIFY(access->isVisible());
    auto* folderText = access->findChild<QLineEdit*>(QStringLiteral("Text2"));
    QVERIFY2(folderText->text().endsWith(QLatin1String("/sub/")), qPrintable(folderText->text()));

    program.shortcut(Qt::Key_F);
    auto* find = program.app.findIfCreated();
    QVERIFY(find);
    QTRY_VERIFY(!find->searchPending());
    find->table()->setFocus();
    find->table()->setCurrentIndex(find->table()->model()->index(1, 0));
    press(find, Qt::Key_Return);
    QVERIFY(find->isVisible());
    QTRY_COMPARE(program.app.run.dsp_no, 2);
}

void TestDialogKeys::tabLeavesFindTable()
{
    WorkFolder folder;
    folder.writeStandard();
    folder.write(QStringLiteral("sites.dat"), patternFile("LLL"));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_F);
    auto* find = program.app.findIfCreated();
    QTRY_VERIFY(!find->searchPending());
    find->table()->setFocus();
    find->table()->setCurrentIndex(find->table()->model()->index(0, 0));
    press(find, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("find_show"));
    press(find, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), find->table());
    // SHOW by its access letter, from the search box.
    find->find();
    press(find, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(program.app.run.dsp_no, 1);
}

// Every button, option and labelled box of the added windows has an access letter, and no two
// in one window share a letter.
void TestDialogKeys::addedWindowsHaveAccessLetters()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    QWidget* windows[] = {program.app.find(), program.app.importDialog(), program.app.linkcheck()};
    for (QWidget* window : windows) {
        QStringList captions;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            // The category condition boxes show the user's names as typed.
            const bool captioned = qobject_cast<QPushButton*>(b) || qobject_cast<QCheckBox*>(b);
            if (captioned && !b->objectName().startsWith(QLatin1String("category")))
                captions << b->text();
        }
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->buddy())
                captions << label->text();
        for (QGroupBox* group : window->findChildren<QGroupBox*>())
            captions << group->title();
        QVERIFY2(!captions.isEmpty(), qPrintable(window->objectName()));
        QString letters;
        for (const QString& caption : captions) {
            const qsizetype at = caption.indexOf(u'&');
            QVERIFY2(at >= 0 && at + 1 < caption.size() && caption[at + 1].isLetterOrNumber(),
                     qPrintable(window->objectName() + QStringLiteral(": ") + caption));
            const QChar letter = caption[at + 1].toUpper();
            QVERIFY2(!letters.contains(letter),
                     qPrintable(window->objectName() + QStringLiteral(": ") + caption +
                                QStringLiteral(" repeats ") + letter));
            letters += letter;
        }
    }
}

QTEST_MAIN(TestDialogKeys)
#include "tst_dialog_keys.moc"
