// What the user sees and types: values shown from their first character, captions that fit or
// say the whole name in a tooltip, "&" as typed, pasted control characters, the storage warning
// on boxes, and a start-up warning in front of main.

#include "gui_fixture.h"
#include "store/cp932.h"
#include "ui/common/text_box.h"
#include "ui/common/user_text_combo.h"
#include "ui/environment/envcont.h"
#include "ui/environment/item_editor.h"
#include "ui/export/bookmark_dialog.h"
#include "ui/files/file_access.h"
#include "ui/files/file_entry.h"
#include "ui/find/find_window.h"
#include "ui/import/import_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>

using namespace fixture;

namespace {

// Gives the bytes of a text file in code page 932, each value ended by CR LF, the last one too.
// Tests with Japanese names use it for their item entry files.
QByteArray cp932Lines(const QStringList& values)
{
    QByteArray out;
    for (const QString& v : values)
        out += cp932::encode(v) + "\r\n";
    return out;
}

// Copies the three sample files byte for byte, so a test works on its own copies and the originals
// stay unchanged. A file that cannot be opened ends the helper and marks the running test as
// failed.
void copySample(const WorkFolder& folder)
{
    for (const char* name : {"env.dat", "env001.zvl", "sites.dat"}) {
        QFile f(QStringLiteral(ZORVAL_SOURCE_DIR "/sample/") + QLatin1String(name));
        QVERIFY2(f.open(QIODevice::ReadOnly), name);
        folder.write(QLatin1String(name), f.readAll());
    }
}

// Fires a menu action directly by its object name, without opening the menu or needing an active
// window.
void trigger(Program& program, const char* action)
{
    program.action(action)->trigger();
}

// Gives null when the window has no such child. The name alone is not enough in the whole program:
// Text1 and Command1 occur in several windows, so the right window must be passed.
template <typename T> T* child(QWidget* window, const QString& name)
{
    return window->findChild<T*>(name);
}

// The numbered boxes are called Text1, Text2 and so on in every window that has them, counted from
// 1.
QLineEdit* box(QWidget* window, int k)
{
    return child<QLineEdit>(window, QStringLiteral("Text%1").arg(k));
}

// Typed as a user types: Latin-1 characters as keys, others as an input method commits them.
void typeText(QLineEdit* edit, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Characters below U+0080 go as single key clicks; é (U+00E9) and the Japanese signs take
        // the way of an input method.
        if (text[i].unicode() < 0x80) {
            QTest::keyClicks(edit, QString(text[i]));
            continue;
        }
        // A character above U+FFFF, such as U+1F600, takes two units in a QString. Both are
        // committed together, since half a pair is no character, and the index then skips the
        // second unit.
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, length));
        QApplication::sendEvent(edit, &commit);
        i += length - 1;
    }
}

// Columns of the box's inside that show something other than its empty background.
int firstInkColumn(QLineEdit* edit)
{
    // Without the focus no blinking cursor is drawn, which would otherwise count as ink.
    edit->clearFocus();
    const QImage shown = edit->grab().toImage();
    const QString value = edit->text();
    const int cursor = edit->cursorPosition();
    // The box is drawn a second time with no text, so frame and background are equal in both
    // pictures and only the text makes a difference. setText moves the cursor to the end, so its
    // old position is put back afterwards.
    edit->setText(QString());
    const QImage empty = edit->grab().toImage();
    edit->setText(value);
    edit->setCursorPosition(cursor);
    // Goes column by column from the left, so the first difference is the leftmost ink. The result
    // is counted from the box's outer edge, frame included; -1 means that no text is visible.
    for (int x = 0; x < shown.width(); ++x)
        for (int y = 0; y < shown.height(); ++y)
            if (shown.pixel(x, y) != empty.pixel(x, y))
                return x;
    return -1;
}

// Room beside the mark, from the style's own measures of mark and spacing.
int captionRoom(const QAbstractButton* button)
{
    // Radio buttons and check boxes have separate measures in a style, so the kind of button
    // decides which pair is asked for.
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    QStyleOptionButton option;
    option.initFrom(button);
    QStyle* style = button->style();
    const int mark = style->pixelMetric(
        radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &option, button);
    const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                 : QStyle::PM_CheckBoxLabelSpacing,
                                           &option, button);
    // A button 100 pixels wide with a mark of 16 and a spacing of 6 would leave 78 pixels for its
    // caption.
    return button->width() - mark - spacing;
}

// Must match the group title in the sample's item entry file, since a test compares it with the
// tooltip.
const QString wholeTitle = QStringLiteral("私のお気に入り Favourites");

// Names of up to six full-width or twelve ASCII characters, as users give them.
const QStringList longNames = {
    QStringLiteral("全角文字の全"),   QStringLiteral("ニュース速報"),
    QStringLiteral("プログラミング"), QStringLiteral("Programming"),
    QStringLiteral("Open Sources"),   QStringLiteral("Dictionaries"),
    QStringLiteral("Travel plans"),   QStringLiteral("Music & film"),
    QStringLiteral("Photography"),    QStringLiteral("Cookery tips"),
    QStringLiteral("R&D notes"),      QStringLiteral("天気 Tokyo"),
};

} // namespace

// Every test makes its own folder and Program. The clipboard is shared between them, so a test
// that pastes sets it first.
class TestShownValues : public QObject {
    Q_OBJECT
private slots:
    void recordShownFromFirstCharacter();
    void loadedValuesShownFromFirstCharacter();
    void captionsFit_data();
    void captionsFit();
    void sampleTitleAsOptionCaption();
    void longLabelHasTooltip();
    void ampersandShownAsTyped();
    void findCategoryCaptions();
    void importMappingShowsNames();
    void pasteBecomesOneLine_data();
    void pasteBecomesOneLine();
    void pasteIntoEveryBox();
    void storedControlCharactersKept();
    void waveDashFromInputMethodStored();
    void storageState_data();
    void storageState();
    void startupWarningInFront();
};

void TestShownValues::recordShownFromFirstCharacter()
{
    WorkFolder folder;
    copySample(folder);
    Program program;
    QVERIFY(program.start());
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QCOMPARE(program.app.run.dsp_no, 1);
    const QStringList expected = {QStringLiteral("https://www.qt.io/"), QStringLiteral("Qt"),
                                  QStringLiteral("The toolkit this program is built with")};
    // The values are spelled without fill above and brought to the field's 120 characters in the
    // comparison.
    for (int k = 1; k <= 3; ++k) {
        QLineEdit* edit = program.text(k);
        // The whole 120-character value, fill included, shown from its start.
        QCOMPARE(edit->text(), expected[k - 1].leftJustified(120, u' '));
        // A line edit scrolls to keep its cursor visible. With the cursor at the end, the box
        // would show the tail of the value, which here is nothing but fill.
        QCOMPARE(edit->cursorPosition(), 0);
        QVERIFY(!edit->hasSelectedText());
        const int ink = firstInkColumn(edit);
        // -1 would mean an empty-looking box, and a large number a text that starts too far in.
        // The 10 pixels leave room for the frame and the margin.
        QVERIFY2(ink >= 0 && ink < 10,
                 qPrintable(QStringLiteral("Text%1: first ink at %2").arg(k).arg(ink)));
    }
}

void TestShownValues::loadedValuesShownFromFirstCharacter()
{
    WorkFolder folder;
    // Too long for its box, and with three spaces at the end that must survive loading, as the
    // comparison of the whole text shows.
    const QString longTitle = QStringLiteral("Group ") + QString(80, u'g') + QStringLiteral("   ");
    const QString longPath = folder.path(QStringLiteral("deep/") + QString(90, u'p') + u'/');
    // The long path is the second data file. The first eight boxes of the environment window are
    // for item entry files, so it appears in box 8 + 2 = 10.
    folder.write(QStringLiteral("env.dat"),
                 envDat(1, {}, {QStringLiteral("sites.dat"), longPath + QStringLiteral("x.dat")}));
    QStringList items{longTitle};
    for (int k = 1; k <= 24; ++k)
        items << QStringLiteral("Category %1 ").arg(k) + QString(40, u'c');
    folder.write(QStringLiteral("env001.zvl"), lines(items));
    Program program;
    QVERIFY(program.start());

    // Collects 45 boxes: the title in main, 25 in the category editor, 16 in the environment
    // window, one for the bookmark file and two for opening a file. All are checked in one loop,
    // which names window and box on failure.
    QList<QLineEdit*> boxes{program.text(4)};
    trigger(program, "item_change");
    for (int k = 1; k <= 25; ++k)
        boxes << box(program.app.item(), k);
    trigger(program, "initenv");
    for (int k = 1; k <= 16; ++k)
        boxes << box(program.app.envcont(), k);
    trigger(program, "bookmark");
    // Set by the program and not typed: a value put in by code must also be shown from its start.
    program.app.bookmark()->setFileName(longPath + QStringLiteral("BookMark.htm"));
    boxes << box(program.app.bookmark(), 1);
    trigger(program, "file_open");
    FileAccess* access = program.app.fileaccess();
    boxes << box(access, 1) << box(access, 2);

    QCOMPARE(program.text(4)->text(), longTitle);
    QCOMPARE(box(program.app.envcont(), 10)->text(), longPath + QStringLiteral("x.dat"));
    for (QLineEdit* edit : boxes) {
        const QString name = edit->window()->objectName() + u'.' + edit->objectName();
        QVERIFY2(edit->cursorPosition() == 0, qPrintable(name));
        QVERIFY2(!edit->hasSelectedText(), qPrintable(name));
    }
    // The drawn picture is checked only after the loop, because firstInkColumn rewrites the text
    // and the cursor of the boxes it looks at.
    QVERIFY(firstInkColumn(program.text(4)) < 10);
    QVERIFY(firstInkColumn(box(program.app.envcont(), 10)) < 10);
}

void TestShownValues::captionsFit_data()
{
    QTest::addColumn<QStringList>("names");
    QStringList sample{
        QStringLiteral("ニュース"),    QStringLiteral("Search"),      QStringLiteral("辞書"),
        QStringLiteral("Maps"),        QStringLiteral("天気"),        QStringLiteral("Travel"),
        QStringLiteral("Programming"), QStringLiteral("Qt"),          QStringLiteral("C++"),
        QStringLiteral("Linux"),       QStringLiteral("Open Source"), QStringLiteral("Docs"),
        QStringLiteral("音楽"),        QStringLiteral("Books"),       QStringLiteral("映画"),
        QStringLiteral("Shopping"),    QStringLiteral("Cooking"),     QStringLiteral("写真"),
        QStringLiteral("Science"),     QStringLiteral("Museum"),      QStringLiteral("Sports"),
        QStringLiteral("Kids"),        QStringLiteral("Work"),        QStringLiteral("Misc")};
    QTest::newRow("sample") << sample;
    QStringList longOnes;
    // The list has twelve names, so each is used twice: k = 12 begins again with the first.
    for (int k = 0; k < 24; ++k)
        longOnes << longNames[k % longNames.size()];
    QTest::newRow("long names") << longOnes;
    QStringList tooLong;
    // Each pass adds two names, 48 in all, and mid keeps the first 24. The row's name is read
    // again by the test, which lets captions be shortened in this row only, so the two must change
    // together.
    for (int k = 0; k < 24; ++k)
        tooLong << QStringLiteral("全角文字の全角文字の") << QStringLiteral("A very long category");
    QTest::newRow("too long") << tooLong.mid(0, 24);
}

// Every caption is measured in its control's own font against the room its control leaves;
// one that does not fit has the whole name as its tooltip.
void TestShownValues::captionsFit()
{
    QFETCH(QStringList, names);
    WorkFolder folder;
    // Slot k's item entry file has names[k] as its group title, for the option captions.
    QStringList env;
    // The number is filled to three digits, so k = 1 gives env001.zvl. Each file holds 25 lines:
    // its own title, then the same 24 category names.
    for (int k = 1; k <= 8; ++k) {
        const QString file = QStringLiteral("env%1.zvl").arg(k, 3, 10, QLatin1Char('0'));
        folder.write(file, cp932Lines(QStringList{names[k - 1]} + names));
        env << file;
    }
    folder.write(QStringLiteral("env.dat"), envDat(1, env, {QStringLiteral("sites.dat")}));
    Program program;
    QVERIFY(program.start());
    trigger(program, "initenv");
    trigger(program, "file_open");
    FileAccess* access = program.app.fileaccess();
    // The file entry window, whose options are checked as well, comes up only after a file name
    // has been confirmed.
    QTest::keyClicks(box(access, 1), QStringLiteral("a.dat"));
    QTest::mouseClick(child<QPushButton>(access, QStringLiteral("Command1")), Qt::LeftButton);
    FileEntry* entry = program.main->findChild<FileEntry*>();
    QVERIFY(entry && entry->isVisible());

    struct Shown {
        QAbstractButton* button;
        QString name;
    };
    // Gathers 40 controls: 24 category boxes in main and, for each of the eight groups, one option
    // in the environment window and one in the file entry.
    QList<Shown> shown;
    for (int k = 1; k <= 24; ++k)
        shown.append({program.check(k), names[k - 1]});
    for (int k = 1; k <= 8; ++k) {
        shown.append({program.app.envcont()->option(k), names[k - 1]});
        shown.append({child<QRadioButton>(entry, QStringLiteral("Option%1").arg(k)), names[k - 1]});
    }
    const bool mustFit = QLatin1String(QTest::currentDataTag()) != QLatin1String("too long");
    for (const Shown& s : shown) {
        const QString where = s.button->window()->objectName() + u'.' + s.button->objectName() +
                              QStringLiteral(" \"") + s.name + u'"';
        const int room = captionRoom(s.button);
        // The plain name is measured, not the button's text, in which every "&" is doubled and
        // would count twice.
        const int width = s.button->fontMetrics().horizontalAdvance(s.name);
        const bool fits = width <= room;
        if (mustFit)
            QVERIFY2(
                fits,
                qPrintable(where + QStringLiteral(" is %1 pixels, room %2").arg(width).arg(room)));
        // Turns the doubled "&&" back into the single "&" that the user sees, so captions can be
        // compared with names.
        const QString caption =
            QString(s.button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (fits) {
            QCOMPARE(caption, s.name);
            // A caption that is whole needs no tooltip, and one shown anyway would wrongly suggest
            // that something is cut.
            QCOMPARE(s.button->toolTip(), QString());
        } else {
            // Shortened where it is cut, and whole in the tooltip.
            QVERIFY2(caption.endsWith(QChar(0x2026)), qPrintable(where));
            // Without its last character, the ellipsis, the caption must be the exact start of the
            // name: shortened at the end, not in the middle.
            QVERIFY2(s.name.startsWith(caption.chopped(1)), qPrintable(where));
            // The ellipsis takes room too, so the shortened caption is measured together with it.
            QVERIFY2(s.button->fontMetrics().horizontalAdvance(caption) <= room, qPrintable(where));
            QCOMPARE(s.button->toolTip(), s.name);
        }
    }
    // The names as the category editor's DATA SAVE writes them: whole, however they are shown.
    const ItemEntry saved = program.main->itemEntry();
    // Names are counted from 1 on the boxes and from 0 in the saved entry. Saving a shortened
    // caption or a doubled "&" would damage the user's file.
    for (int k = 1; k <= 24; ++k)
        QCOMPARE(saved.names[k - 1], names[k - 1]);
    // Makes sure that the row of long names really led to a shortened caption, otherwise the
    // branch for it could go untested.
    if (!mustFit)
        QVERIFY(!program.check(1)->toolTip().isEmpty());
}

// The sample's group title is wider than an option button: shortened there, whole in the tooltip.
void TestShownValues::sampleTitleAsOptionCaption()
{
    WorkFolder folder;
    copySample(folder);
    Program program;
    QVERIFY(program.start());
    trigger(program, "initenv");
    QRadioButton* option = program.app.envcont()->option(1);
    QCOMPARE(option->toolTip(), wholeTitle);
    // Where the cut falls depends on the font, so only the ellipsis and the first five characters
    // are required.
    QVERIFY(option->text().endsWith(QChar(0x2026)));
    QVERIFY(option->text().startsWith(QStringLiteral("私のお気に")));
}

void TestShownValues::longLabelHasTooltip()
{
    WorkFolder folder;
    // An absolute path with a name of more than a hundred characters, which the label cannot show
    // in full.
    const QString data =
        folder.path(QStringLiteral("sites-") + QString(100, u's') + u'.' + QStringLiteral("dat"));
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {data}));
    folder.write(QStringLiteral("env001.zvl"), itemFile(QStringLiteral("My Sites")));
    Program program;
    QVERIFY(program.start());
    trigger(program, "item_change");
    auto* label1 = child<QLabel>(program.app.item(), QStringLiteral("Label1"));
    auto* label2 = child<QLabel>(program.app.item(), QStringLiteral("Label2"));
    QCOMPARE(label2->text(), QStringLiteral("DATA SAVE NAME :  ") + data);
    // The tooltip repeats the label's whole text, lead-in included. Label1 fits and therefore has
    // none.
    QCOMPARE(label2->toolTip(), label2->text());
    QCOMPARE(label1->toolTip(), QString());
}

void TestShownValues::ampersandShownAsTyped()
{
    WorkFolder folder;
    // The "&" stands in the group title and in category 3, so it reaches the option buttons as
    // well as the boxes in main.
    QStringList items{QStringLiteral("R&D")};
    for (int k = 1; k <= 24; ++k)
        items << (k == 3 ? QStringLiteral("A&B") : QStringLiteral("c%1").arg(k));
    folder.write(QStringLiteral("env001.zvl"), lines(items));
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    Program program;
    QVERIFY(program.start());
    trigger(program, "initenv");
    trigger(program, "file_open");
    FileAccess* access = program.app.fileaccess();
    QTest::keyClicks(box(access, 1), QStringLiteral("a.dat"));
    QTest::mouseClick(child<QPushButton>(access, QStringLiteral("Command1")), Qt::LeftButton);
    FileEntry* entry = program.main->findChild<FileEntry*>();
    QVERIFY(entry);
    // "&&" is how a button shows one "&": no access letter, the text as typed.
    const QList<QAbstractButton*> buttons = {program.check(3), program.app.envcont()->option(1),
                                             child<QRadioButton>(entry, QStringLiteral("Option1"))};
    for (QAbstractButton* button : buttons) {
        QVERIFY2(button->text().contains(QStringLiteral("&&")), qPrintable(button->text()));
        // A single "&" before the D of "R&D" would make Alt+D an access key and vanish from the
        // caption; with the doubled one there is no mnemonic.
        QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
    }
    // Callers that ask for a name get it with a single "&"; the doubling exists on the button
    // only. Category 3 has index 2 in the saved entry.
    QCOMPARE(program.main->categoryCaption(3), QStringLiteral("A&B"));
    QCOMPARE(program.main->itemEntry().names[2], QStringLiteral("A&B"));
}

// FIND's 24 condition boxes show the category names as typed: "&" without an access letter, a
// name too long for its column shortened, and whole in the tooltip above what the state means.
void TestShownValues::findCategoryCaptions()
{
    WorkFolder folder;
    // Fifteen full-width characters, too wide for a column at the window's first size; the test
    // confirms that before it relies on it.
    const QString longName = QStringLiteral("全角文字の全角文字の全角文字の");
    QStringList items{QStringLiteral("Group")};
    for (int k = 1; k <= 24; ++k)
        items << (k == 3   ? QStringLiteral("R&D")
                  : k == 5 ? longName
                           : QStringLiteral("c%1").arg(k));
    folder.write(QStringLiteral("env001.zvl"), cp932Lines(items));
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_F);
    FindWindow* find = program.app.findIfCreated();
    QVERIFY(find);
    QTRY_VERIFY(find->isVisible() && !find->searchPending());
    auto* rd = child<QCheckBox>(find, QStringLiteral("category3"));
    QCOMPARE(rd->text(), QStringLiteral("R&&D"));
    QVERIFY(QKeySequence::mnemonic(rd->text()).isEmpty());
    // This name fits, so the tooltip holds only the meaning of the box's state and does not repeat
    // the name.
    QCOMPARE(rd->toolTip(), QStringLiteral("Any entry; click for only entries with this category"));
    // Alt+D is no access key: the box stays as it was.
    QTest::keyClick(find, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(rd->checkState(), Qt::Unchecked);

    auto* cut = child<QCheckBox>(find, QStringLiteral("category5"));
    const int room = captionRoom(cut);
    QVERIFY(cut->fontMetrics().horizontalAdvance(longName) > room);
    QVERIFY2(cut->text().endsWith(QChar(0x2026)), qPrintable(cut->text()));
    QVERIFY(longName.startsWith(cut->text().chopped(1)));
    QVERIFY(cut->fontMetrics().horizontalAdvance(cut->text()) <= room);
    // With a shortened caption the tooltip has two parts: the whole name on its first line, then
    // what the state means.
    QCOMPARE(cut->toolTip(),
             longName + QStringLiteral("\nAny entry; click for only entries with this category"));
    // A wider window gives the name more room, a click changes what the tooltip says.
    const QString before = cut->text();
    // The caption is cut again for the new width, which may happen a little after the resize, so
    // the next line waits for the text to change.
    find->resize(find->width() * 3, find->height());
    QTRY_VERIFY(cut->text() != before);
    QVERIFY(cut->fontMetrics().horizontalAdvance(cut->text()) <= captionRoom(cut));
    QTest::mouseClick(cut, Qt::LeftButton);
    // The first click leads from "any entry" to "only entries with this category", and the second
    // part of the tooltip has to follow.
    QCOMPARE(cut->checkState(), Qt::Checked);
    QVERIFY(cut->toolTip().endsWith(QStringLiteral("Only entries with this category")));
    // The names are searched by as they are.
    QCOMPARE(find->query().categories[4], Tick::Ticked);
}

// The import's folder and tag mapping: each category choice is "k name" with the name as typed;
// a choice too wide for its box is shortened there and whole in the box's tooltip.
void TestShownValues::importMappingShowsNames()
{
    WorkFolder folder;
    const QString longName = QStringLiteral("全角文字の全角文字の全角文字の全角文字の");
    QStringList items{QStringLiteral("Group")};
    for (int k = 1; k <= 24; ++k)
        items << (k == 2   ? QStringLiteral("R&D")
                  : k == 4 ? longName
                           : QStringLiteral("c%1").arg(k));
    folder.write(QStringLiteral("env001.zvl"), cp932Lines(items));
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    // The bookmark file is copied into the work folder under a simple name, so it can be typed
    // without a path.
    QFile source(QStringLiteral(ZORVAL_TEST_DATA "/firefox-export.html"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    folder.write(QStringLiteral("bookmarks.html"), source.readAll());
    Program program;
    QVERIFY(program.start());
    program.shortcut(Qt::Key_L);
    ImportDialog* dialog = program.app.importDialogIfCreated();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    auto* name = child<QLineEdit>(dialog, QStringLiteral("Text1"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("bookmarks.html"));
    QTest::keyClick(name, Qt::Key_Return);
    auto* mapping = child<QTableWidget>(dialog, QStringLiteral("List2"));
    // The mapping table is filled only after the file has been read, hence the wait for its first
    // row.
    QTRY_VERIFY(mapping->rowCount() > 0);
    // In each row column 0 holds the folder or tag as an item, and column 1 a combo box that is a
    // widget of its own, so it is fetched as a cell widget.
    auto* combo = qobject_cast<UserTextCombo*>(mapping->cellWidget(0, 1));
    QVERIFY(combo);
    // A choice's index equals its category number, so index 2 reads "2 R&D". The "&" stays single
    // here, unlike on a button.
    QCOMPARE(combo->itemText(2), QStringLiteral("2 R&D"));
    combo->setCurrentIndex(2);
    QCOMPARE(combo->shownText(), QStringLiteral("2 R&D"));
    QCOMPARE(combo->toolTip(), QString());
    combo->setCurrentIndex(4);
    const QString whole = QStringLiteral("4 ") + longName;
    // currentText always gives the whole choice; only the text drawn in the closed box, shownText,
    // is shortened.
    QCOMPARE(combo->currentText(), whole);
    QVERIFY2(combo->shownText().endsWith(QChar(0x2026)), qPrintable(combo->shownText()));
    QVERIFY(whole.startsWith(combo->shownText().chopped(1)));
    QCOMPARE(combo->toolTip(), whole);
    QCOMPARE(mapping->item(0, 0)->toolTip(), mapping->item(0, 0)->text());
}

void TestShownValues::pasteBecomesOneLine_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a b");
    QTest::newRow("TAB") << QStringLiteral("a\tb") << QStringLiteral("a b");
    // CR LF counts as one line break and the TAB as one character, which gives two spaces before
    // "page"; the last CR LF leaves one space at the end.
    QTest::newRow("CR LF and TAB")
        << QStringLiteral("example.org/\r\n\tpage\r\n") << QStringLiteral("example.org/  page ");
    // LF and CR on their own become one space each, and so do U+0001 and U+001F, which gives the
    // two spaces at the end.
    QTest::newRow("LF, CR, other C0")
        << QStringLiteral("x\ny\rz\x01\x1F") << QStringLiteral("x y z  ");
    // U+2028 is no control character but breaks a line all the same, so it is replaced too.
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a b");
    QTest::newRow("plain") << QStringLiteral("plain/path") << QStringLiteral("plain/path");
}

// Pasted at the end of Text1's "http://" and stored by APPEND: one space for each line break or
// control character.
void TestShownValues::pasteBecomesOneLine()
{
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    QLineEdit* address = program.text(1);
    address->setFocus();
    QTest::keyClick(address, Qt::Key_End);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(address, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(address->text(), QStringLiteral("http://") + shown);
    QCOMPARE(address->cursorPosition(), int(address->text().size()));
    // Undo takes back the paste as a whole.
    QTest::keyClick(address, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(address->text(), QStringLiteral("http://"));
    // The paste is repeated because the undo has just removed it and APPEND has to store the
    // cleaned text.
    QTest::keyClick(address, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(program.button(1), Qt::LeftButton);
    const QByteArray stored = folder.read(QStringLiteral("sites.dat"));
    QCOMPARE(stored.size(), 384);
    QCOMPARE(stored.mid(24, 120), padded("http://" + shown.toLatin1(), 120));
}

void TestShownValues::pasteIntoEveryBox()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    // All the windows are opened before the loop, because each one's boxes must exist to be found.
    trigger(program, "initenv");
    trigger(program, "item_change");
    trigger(program, "bookmark");
    trigger(program, "file_open");
    trigger(program, "view_find");
    trigger(program, "file_import");
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb\tc"));
    const QList<QWidget*> windows = {program.main,
                                     program.app.envcont(),
                                     program.app.item(),
                                     program.app.bookmark(),
                                     program.app.fileaccess(),
                                     program.app.find(),
                                     program.app.importDialog()};
    // Counted so that a box the search did not reach is noticed. The expected total is 51, and a
    // box added to one of these windows has to be added to that sum.
    int boxes = 0;
    for (QWidget* window : windows) {
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            if (edit->window() != window)
                continue; // the dialogs are main's children
            const QString name = window->objectName() + u'.' + edit->objectName();
            // The cleaning of pasted text belongs to TextBox, so a plain QLineEdit in any of these
            // windows is reported by name.
            QVERIFY2(qobject_cast<TextBox*>(edit), qPrintable(name));
            edit->setFocus();
            // With the cursor at the end, the pasted text is the end of the value whatever the box
            // held before.
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QVERIFY2(edit->text().endsWith(QStringLiteral("a b c")),
                     qPrintable(name + QStringLiteral(": ") + edit->text()));
            ++boxes;
        }
    }
    // 4 in main, 16, 25, 1, FILE NAME, FOLDER and FILE TYPE's box, FIND's search box and the
    // import's BOOKMARK FILE.
    QCOMPARE(boxes, 4 + 16 + 25 + 1 + 3 + 1 + 1);
    // What FIND searches for is the pasted text made one line.
    QCOMPARE(program.app.find()->query().text, QStringLiteral("a b c"));
}

// A TAB read from a slot is shown and written back as it was; only pasted ones become spaces.
void TestShownValues::storedControlCharactersKept()
{
    WorkFolder folder;
    folder.writeStandard();
    // A TAB stands in the address and a CR LF in the name, both put straight into the file and not
    // typed or pasted.
    const QByteArray slot = slotBytes(liveFlags({2}), "http://a.example/\tx", "name\r\nx", "c");
    folder.write(QStringLiteral("sites.dat"), slot);
    Program program;
    QVERIFY(program.start());
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    QVERIFY(program.text(1)->text().startsWith(QStringLiteral("http://a.example/\tx")));
    QLineEdit* comment = program.text(3);
    comment->setFocus();
    QTest::keyClick(comment, Qt::Key_End);
    QGuiApplication::clipboard()->setText(QStringLiteral("\t!"));
    QTest::keyClick(comment, Qt::Key_Home);
    // One step from the start puts the cursor behind "c", in front of the fill. The pasted TAB
    // becomes a space there, so the comment reads "c !".
    QTest::keyClick(comment, Qt::Key_Right);
    QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
    program.shortcut(Qt::Key_U);
    const QByteArray stored = folder.read(QStringLiteral("sites.dat"));
    // The slot is compared in parts: bytes 0 to 143 are flags and address, 144 to 263 the name,
    // and the rest the comment. Only the comment was edited, so the other two must be the same as
    // before.
    QCOMPARE(stored.mid(0, 144), slot.mid(0, 144));
    QCOMPARE(stored.mid(144, 120), slot.mid(144, 120));
    QCOMPARE(stored.mid(264), padded("c !", 120));
}

// An input method on Linux gives U+301C for "〜"; APPEND stores its JIS bytes 0x81 0x60, which
// read back as U+FF5E, the same sign.
void TestShownValues::waveDashFromInputMethodStored()
{
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    program.text(2)->setFocus();
    typeText(program.text(2), QStringLiteral("a\u301Cb"));
    // No tooltip means no storage warning: this sign is accepted although it is stored as a
    // different Unicode character.
    QCOMPARE(program.text(2)->toolTip(), QString());
    QTest::mouseClick(program.button(1), Qt::LeftButton);
    const QByteArray stored = folder.read(QStringLiteral("sites.dat"));
    // The literal is split before "b" because a hex escape takes in every hex digit that follows,
    // and "\x60b" would be read as one number.
    QCOMPARE(stored.mid(144, 120), padded("a\x81\x60"
                                          "b",
                                          120));
    QTest::mouseClick(program.button(2), Qt::LeftButton);
    // In the file the three characters take 1 + 2 + 1 = 4 bytes, which leaves 116 spaces of fill.
    // Read back, that makes 3 + 116 = 119 characters and not 120.
    QCOMPARE(program.text(2)->text(), QStringLiteral("a\uFF5Eb").leftJustified(119, u' '));
}

void TestShownValues::storageState_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");
    const QString longAddress =
        QStringLiteral("https://ja.wikipedia.org/wiki/") + QString(127, u'x');
    QTest::newRow("fine") << "main" << 1 << QStringLiteral("example.org/") << QString();
    QTest::newRow("JIS wave dash") << "main" << 2 << QStringLiteral("\u301C") << QString();
    QTest::newRow("too long") << "main" << 1 << longAddress.mid(7)
                              << QStringLiteral(
                                     "157 bytes in code page 932: only the first 120 are stored");
    // The emoji is two units in the string but is named once, as one character, beside the é.
    QTest::newRow("not storable")
        << "main" << 3 << QStringLiteral("\u00E9 and \U0001F600")
        << QStringLiteral("\u00E9 and \U0001F600 cannot be stored and are written as ?");
    QTest::newRow("category name") << "item" << 7 << QStringLiteral("Caf\u00E9")
                                   << QStringLiteral("\u00E9 cannot be stored and is written as ?");
    // A category name is a line of a text file and has no 120-byte field, so 200 characters give
    // no note.
    QTest::newRow("long category name is a line") << "item" << 7 << QString(200, u'n') << QString();
    // Box 9 is the first of the data file paths. They are stored in code page 932 too, so an é
    // there gets the same note.
    QTest::newRow("data path") << "envcont" << 9 << QStringLiteral("/home/\u00E9t\u00E9.dat")
                               << QStringLiteral("\u00E9 cannot be stored and is written as ?");
}

void TestShownValues::storageState()
{
    QFETCH(QString, window);
    QFETCH(int, k);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    WorkFolder folder;
    folder.writeStandard();
    Program program;
    QVERIFY(program.start());
    QWidget* owner = program.main;
    if (window == QLatin1String("item")) {
        trigger(program, "item_change");
        owner = program.app.item();
    } else if (window == QLatin1String("envcont")) {
        trigger(program, "initenv");
        owner = program.app.envcont();
    }
    QLineEdit* edit = box(owner, k);
    // The normal background is noted before anything is typed, so the test needs no fixed colour
    // and works with any palette.
    const QColor plain = edit->palette().color(QPalette::Base);
    QCOMPARE(edit->toolTip(), QString());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    typeText(edit, typed);
    QCOMPARE(edit->toolTip(), note);
    const QColor now = edit->palette().color(QPalette::Base);
    // The colour changes exactly when there is a note, so the two signs can never contradict each
    // other.
    QCOMPARE(now != plain, !note.isEmpty());
    // Seen, not only set: the box's background is the colour it says.
    const QImage picture = edit->grab().toImage();
    // The point lies 4 pixels from the right edge at half the height, inside the frame, so it
    // shows the background as painted.
    QCOMPARE(QColor(picture.pixel(picture.width() - 4, picture.height() / 2)), now);
    // Taken back, the box is plain again.
    edit->selectAll();
    // Empties the box completely, including anything it held before the test typed into it.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->toolTip(), QString());
    QCOMPARE(edit->palette().color(QPalette::Base), plain);
}

// A missing item entry file is told at start-up, in front of main and after it.
void TestShownValues::startupWarningInFront()
{
    WorkFolder folder;
    // No env001.zvl is written, and that missing file is the one cause of a start-up warning here.
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    Program program;
    QList<QWidget*> shownOrder;
    // Notes each top-level window in the order in which it is shown. Objects that are not widgets
    // can receive Show events too, so the kind is checked before the cast. Returning false lets
    // every event go on to its receiver.
    struct Watch : QObject {
        QList<QWidget*>* order;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->isWidgetType() &&
                static_cast<QWidget*>(o)->isWindow())
                order->append(static_cast<QWidget*>(o));
            return false;
        }
    } watch;
    watch.order = &shownOrder;
    // A filter on the application sees the events of all its objects, including windows that do
    // not exist yet. It has to be in place before the click that creates main.
    qApp->installEventFilter(&watch);
    // START clicked as the user does, with nothing after it that would bring main forward.
    QTest::mouseClick(program.opening->findChild<QPushButton*>(QStringLiteral("Command1")),
                      Qt::LeftButton);
    // The fixture's start() is not used here, so its pointer to main is set by hand.
    program.main = program.app.main();
    QVERIFY(program.main);
    QCOMPARE(program.app.warnings().size(), 1);
    // The box comes once main has been painted.
    QMessageBox* warning = nullptr;
    // The assignment is part of the condition, so the box is looked up afresh at every try until
    // it exists and is visible.
    QTRY_VERIFY((warning = program.main->findChild<QMessageBox*>(QStringLiteral("warning"))) &&
                warning->isVisible());
    qApp->removeEventFilter(&watch);
    // indexOf gives -1 for a window never shown. Checking main first keeps the next comparison
    // honest: a box that was never shown has -1 and cannot come after main.
    QVERIFY(shownOrder.indexOf(program.main) >= 0);
    QVERIFY(shownOrder.indexOf(warning) > shownOrder.indexOf(program.main));
    // Being shown later does not by itself mean being in front, so the box must also become the
    // active window.
    QTRY_COMPARE(QApplication::activeWindow(), warning);
}

QTEST_MAIN(TestShownValues)
#include "tst_shown_values.moc"
