// The windows in Japanese: every window the user can open, walked for texts of the program left in
// English and for captions cut short; back in English the texts are the design's again; and the
// files a session writes are the same bytes in either language.

#include "commands/environment_table.h"
#include "commands/messages.h"
#include "commands/settings.h"
#include "files_fixture.h"
#include "store/journal.h"
#include "ui/common/captions.h"
#include "ui/common/language.h"
#include "ui/environment/envcont.h"
#include "ui/environment/item_editor.h"
#include "ui/export/bookmark_dialog.h"
#include "ui/files/file_entry.h"
#include "ui/find/find_window.h"
#include "ui/import/import_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDirIterator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>

using namespace fixture;

namespace {

// Words that stay as they are in Japanese: names, formats and protocols.
const QStringList properNouns = {
    QStringLiteral("FELDO"),      QStringLiteral("ZORVAL"), QStringLiteral("Ver"),
    QStringLiteral("NETSCAPE"),   QStringLiteral("UTF"),    QStringLiteral("Shift_JIS"),
    QStringLiteral("Shift"),      QStringLiteral("JIS"),    QStringLiteral("OK"),
    QStringLiteral("English"),    QStringLiteral("Enter"),  QStringLiteral("http"),
    QStringLiteral("https"),      QStringLiteral("ftp"),    QStringLiteral("HTML"),
    QStringLiteral("JavaScript"), QStringLiteral("TLS"),    QStringLiteral("MiB"),
    QStringLiteral("Location")};

// The user's own names in the fixture: the data file, the item entry file, the slots' sites.
const QRegularExpression
    userText(QStringLiteral("[\\w./-]*\\.(zvl|dat|htm|html)\\b|http://slot\\d+/|Site \\d+"));

QString englishLeft(const QString& text)
{
    QString rest = QString(text).remove(userText).remove(u'&');
    static const QRegularExpression word(QStringLiteral("[A-Za-z_]{2,}"));
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const QString found = it.next().captured();
        if (!properNouns.contains(found))
            return found;
    }
    return {};
}

// A caption as the control shows it, without its access letter mark.
QString shown(const QString& caption)
{
    return QString(caption).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&');
}

// Whether the control's own caption is wider than the control leaves room for.
bool cut(QWidget* w, const QString& text)
{
    const int width = w->fontMetrics().horizontalAdvance(shown(text));
    if (auto* check = qobject_cast<QAbstractButton*>(w);
        check && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)))
        return !captionFits(check, shown(text));
    if (qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(w);
        return width >
               w->style()->subElementRect(QStyle::SE_PushButtonContents, &option, w).width();
    }
    if (auto* label = qobject_cast<QLabel*>(w))
        return !label->wordWrap() && width > label->contentsRect().width();
    if (qobject_cast<QGroupBox*>(w))
        return width + 16 > w->width();
    return false;
}

// The captions the program puts where a user's name goes when there is none.
QStringList ownCaptions()
{
    QStringList captions{MainWindow::blankCategory};
    for (int k = 1; k <= 8; ++k)
        captions << commands::placeholder_caption(k);
    return captions;
}

// Every text of the program on the visible windows, by window and control, and the captions
// that do not fit.
struct Walk {
    QMap<QString, QString> texts;
    QStringList cutCaptions;
    QHash<QString, int> seen;
};

void add(Walk& walk, const QString& where, const QString& text)
{
    if (!text.isEmpty())
        walk.texts.insert(where, text);
}

Walk walkWindows()
{
    Walk walk;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        const QString window = top->objectName();
        add(walk, window + QStringLiteral("/title"), top->windowTitle());
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // A dialog over main is a window of its own, walked as such; a drive is the system's.
            if (w->window() != top || !w->isVisibleTo(top) || w->inherits("DriveList"))
                continue;
            QString where = window + u'/' + w->objectName() + u'/' +
                            QString::fromLatin1(w->metaObject()->className());
            // Controls without a name of their own (a message box's buttons) are numbered.
            if (const int seen = walk.seen[where]++; seen > 0)
                where += QStringLiteral("#%1").arg(seen);
            // A category caption is the user's own name, shortened where it is long; the caption
            // of a slot without one is the program's and is never shortened.
            if (const QVariant whole = w->property("zorvalWholeText"); whole.isValid()) {
                if (ownCaptions().contains(whole.toString())) {
                    add(walk, where, whole.toString());
                    if (static_cast<QAbstractButton*>(w)->text() !=
                        captionFromText(whole.toString()))
                        walk.cutCaptions << where + QStringLiteral(": ") + whole.toString();
                }
                continue;
            }
            QString caption;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                caption = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w))
                caption = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                caption = g->title();
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                add(walk, where + QStringLiteral("/placeholder"), e->placeholderText());
            else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) {
                for (int i = 0; i < c->count(); ++i)
                    add(walk, where + QStringLiteral("/item%1").arg(i), c->itemText(i));
            } else if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
                for (int i = 0; i < v->model()->columnCount(); ++i)
                    add(walk, where + QStringLiteral("/column%1").arg(i),
                        v->model()->headerData(i, Qt::Horizontal).toString());
            } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
                const std::function<void(const QList<QAction*>&, const QString&)> menu =
                    [&](const QList<QAction*>& actions, const QString& at) {
                        for (QAction* a : actions) {
                            add(walk, at + u'/' + a->objectName(), a->text());
                            if (a->menu())
                                menu(a->menu()->actions(), at + u'/' + a->menu()->objectName());
                        }
                    };
                menu(bar->actions(), where);
            }
            add(walk, where, caption);
            add(walk, where + QStringLiteral("/tip"), w->toolTip());
            // A label that names a path shows it whole in its tooltip when it is too long.
            if (!caption.isEmpty() && w->toolTip().isEmpty() && cut(w, caption))
                walk.cutCaptions << where + QStringLiteral(": ") + caption +
                                        QStringLiteral(" (%1 px of %2)")
                                            .arg(w->fontMetrics().horizontalAdvance(shown(caption)))
                                            .arg(w->width());
        }
    }
    return walk;
}

// The fixture: Japanese category names, a list of three entries.
void writeFolder(const WorkFolder& folder)
{
    folder.write(QStringLiteral("env.dat"), envDat(1, {}, {QStringLiteral("sites.dat")}));
    folder.write(QStringLiteral("env001.zvl"),
                 itemFile(QStringLiteral("お気に入り"), QStringLiteral("分類")));
    folder.write(QStringLiteral("sites.dat"), patternFile("LLL"));
    folder.write(QStringLiteral("bookmarks.html"),
                 "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                 "<DT><A HREF=\"http://example.org/\">例</A>\n</DL>\n");
}

// Every window open at once, as far as one run allows: main and its menus, the environment
// dialog, the category editor, the bookmark dialog, the delete question, the file access dialog
// with the entry dialog and the notice, FIND, IMPORT with a preview, CHECK LINKS' question and a
// warning.
void openEveryWindow(Program& program)
{
    trigger(program.main, "niew_n");
    trigger(program.main, "initenv");
    trigger(program.main, "item_change");
    trigger(program.main, "bookmark");
    trigger(program.main, "file_delete");
    trigger(program.main, "file_open");
    program.app.fileentry()->setCaptions(commands::option_captions(program.app.envcont()->table()));
    program.app.fileentry()->showModeless();
    program.app.show_notice(messages::no_filename());
    trigger(program.main, "view_find");
    // FIND counts on threads of its own; its count line is part of the walk.
    auto* count = program.app.find()->findChild<QLabel*>(QStringLiteral("find_count"));
    if (!count || !QTest::qWaitFor([count] { return !count->text().isEmpty(); }, 10000))
        qFatal("FIND shows no count");
    trigger(program.main, "file_import");
    ImportDialog* import = program.app.importDialog();
    import->setFileName(QStringLiteral("bookmarks.html"));
    // IMPORT reads on a thread of its own; its preview is part of the walk.
    if (!QTest::qWaitFor([import] { return !import->isReading(); }, 10000))
        qFatal("IMPORT shows no preview");
    trigger(program.main, "check_links");
    program.app.warn(messages::nothingToUndo());
    QApplication::processEvents();
}

Walk walkIn(const QString& language)
{
    const LanguageInstalled installed = installLanguage(language, QStringLiteral(ZORVAL_QM_DIR));
    if (!installed.missing.isEmpty())
        qFatal("no catalogue %s", qPrintable(installed.missing));
    WorkFolder folder;
    writeFolder(folder);
    // Conflict copies of the list and of the category file: MERGE opens by itself at START.
    folder.write(QStringLiteral("sites.sync-conflict-20261220-203000-ABCDEF7.dat"),
                 withSlot(patternFile("LLL"), 2, patternSlot('D', 2)));
    folder.write(QStringLiteral("env001.sync-conflict-20261220-203000-ABCDEF7.zvl"),
                 itemFile(QStringLiteral("お気に入り"), QStringLiteral("区分")));
    Program program;
    if (!program.start())
        qFatal("main did not open");
    openEveryWindow(program);
    Walk walk = walkWindows();
    program.app.quit();
    return walk;
}

// The files of the folder, by name, after the session of `language`: APPEND, UPDATE and DELETE
// of an entry, RECORD UNDO, an import, a bookmark file, the category names saved.
QMap<QString, QByteArray> sessionFiles(const QString& language)
{
    installLanguage(language, QStringLiteral(ZORVAL_QM_DIR));
    WorkFolder folder;
    writeFolder(folder);
    {
        Program program;
        if (!program.start())
            qFatal("main did not open");
        program.text(1)->setText(QStringLiteral("http://example.jp/"));
        program.text(2)->setText(QStringLiteral("日本のサイト"));
        program.check(3)->setChecked(true);
        trigger(program.main, "file_append");
        trigger(program.main, "niew_n");
        program.text(3)->setText(QStringLiteral("更新"));
        trigger(program.main, "file_update");
        trigger(program.main, "file_undo");
        trigger(program.main, "item_change");
        QTest::mouseClick(program.app.item()->findChild<QPushButton*>(QStringLiteral("Command1")),
                          Qt::LeftButton);
        trigger(program.main, "bookmark");
        QTest::mouseClick(
            program.app.bookmark()->findChild<QPushButton*>(QStringLiteral("Command1")),
            Qt::LeftButton);
        program.app.quit();
    }
    QMap<QString, QByteArray> files;
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder.path()).relativeFilePath(path);
        if (name == QLatin1String(SettingsFileName))
            continue;
        QByteArray bytes = folder.read(name);
        // The journal stamps each record with the time of its write (and a unit with a number
        // made from it), and its checksum covers them: they are left out of the comparison.
        if (name.endsWith(QLatin1String(".journal"))) {
            for (qsizetype at = 0; at + journal::RecordSize <= bytes.size();
                 at += journal::RecordSize) {
                bytes.replace(at + 16, 8, QByteArray(8, '\0'));
                bytes.replace(at + 48, 8, QByteArray(8, '\0'));
                bytes.replace(at + journal::ChecksumOffset, 4, QByteArray(4, '\0'));
            }
        }
        // Where APPEND's search may start is kept with the data file's identity and times and
        // the journal's newest checksum: only N (bytes 4 to 7) is compared.
        if (name.endsWith(QLatin1String(".journal.free")))
            bytes = bytes.mid(0, 8);
        files.insert(name, bytes);
    }
    return files;
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void everyWindowInJapanese();
    void storedFilesAreTheSame();
    void networkWordsStayAsStored();
    void languageSetting_data();
    void languageSetting();
    void choiceKeptForNextStart();
};

void TestLanguage::everyWindowInJapanese()
{
    const Walk english = walkIn(QStringLiteral("en"));
    const Walk japanese = walkIn(QStringLiteral("ja"));
    const Walk again = walkIn(QStringLiteral("en"));

    QSet<QString> windows;
    for (const QString& where : english.texts.keys())
        windows.insert(where.section(u'/', 0, 0));
    const QSet<QString> every{QStringLiteral("main"),
                              QStringLiteral("envcont"),
                              QStringLiteral("item"),
                              QStringLiteral("BookMark_F"),
                              QStringLiteral("del_form"),
                              QStringLiteral("fileaccess"),
                              QStringLiteral("fileentry"),
                              QStringLiteral("Message"),
                              QStringLiteral("find"),
                              QStringLiteral("import"),
                              QStringLiteral("link_check_question"),
                              QStringLiteral("merge"),
                              QStringLiteral("warning")};
    QCOMPARE(windows, every);
    QStringList left;
    for (auto it = japanese.texts.cbegin(); it != japanese.texts.cend(); ++it) {
        if (const QString word = englishLeft(it.value()); !word.isEmpty())
            left << it.key() + QStringLiteral(": ") + it.value();
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
    QVERIFY2(japanese.cutCaptions.isEmpty(), qPrintable(japanese.cutCaptions.join(u'\n')));
    // Qt's own buttons speak Japanese too.
    QStringList buttons;
    for (auto it = japanese.texts.cbegin(); it != japanese.texts.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("link_check_question/")) &&
            it.key().contains(QLatin1String("/QPushButton")))
            buttons << it.value();
    }
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));

    // Back in English: the design's texts, exactly as before.
    QStringList changed;
    for (const QString& where : english.texts.keys() + again.texts.keys()) {
        if (again.texts.value(where) != english.texts.value(where))
            changed << where + QStringLiteral(": ") + english.texts.value(where) +
                           QStringLiteral(" / ") + again.texts.value(where);
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    QCOMPARE(english.texts.value(QStringLiteral("main/Command1/QPushButton")),
             QStringLiteral("APPEND"));
    QCOMPARE(english.texts.value(QStringLiteral("main/Label4/QLabel")),
             QStringLiteral("ITEM GROUP TITLE "));
    QCOMPARE(english.texts.value(QStringLiteral("Message/title")), QStringLiteral("MESSAGE"));
    QCOMPARE(japanese.texts.value(QStringLiteral("main/Command1/QPushButton")),
             QStringLiteral("追加"));
}

void TestLanguage::storedFilesAreTheSame()
{
    const QMap<QString, QByteArray> english = sessionFiles(QStringLiteral("en"));
    const QMap<QString, QByteArray> japanese = sessionFiles(QStringLiteral("ja"));
    installLanguage(QStringLiteral("en"), QStringLiteral(ZORVAL_QM_DIR));
    QVERIFY(english.contains(QStringLiteral("BookMark.htm")));
    QCOMPARE(japanese.keys(), english.keys());
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        QVERIFY2(japanese.value(it.key()) == it.value(), qPrintable(it.key()));
}

// Qt's network layer words the reasons the link check keeps in its results file: they stay
// untranslated, while Qt's other texts speak Japanese.
void TestLanguage::networkWordsStayAsStored()
{
    installLanguage(QStringLiteral("ja"), QStringLiteral(ZORVAL_QM_DIR));
    const QString network =
        QCoreApplication::translate("QNetworkReply", "Protocol \"%1\" is unknown");
    const QString button = QCoreApplication::translate("QPlatformTheme", "&Yes");
    installLanguage(QStringLiteral("en"), QStringLiteral(ZORVAL_QM_DIR));
    QCOMPARE(network, QStringLiteral("Protocol \"%1\" is unknown"));
    QCOMPARE(button, QStringLiteral("はい(&Y)"));
}

void TestLanguage::languageSetting_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("unknown");
    const QString zorval = QStringLiteral("zorval");
    QTest::newRow("nothing saved") << QString() << QStringList{zorval} << "en" << QString();
    QTest::newRow("saved ja") << "ja" << QStringList{zorval} << "ja" << QString();
    QTest::newRow("saved JA ") << "JA " << QStringList{zorval} << "ja" << QString();
    QTest::newRow("saved unknown") << "fr" << QStringList{zorval} << "en" << QString();
    QTest::newRow("--lang ja over en")
        << "en" << QStringList{zorval, QStringLiteral("--lang"), QStringLiteral("ja")} << "ja"
        << QString();
    QTest::newRow("--lang=en over ja")
        << "ja" << QStringList{zorval, QStringLiteral("--lang=en")} << "en" << QString();
    QTest::newRow("--lang unknown")
        << "ja" << QStringList{zorval, QStringLiteral("--lang"), QStringLiteral("xx")} << "ja"
        << "xx";
}

void TestLanguage::languageSetting()
{
    QFETCH(QString, saved);
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QString, unknown);
    const RunLanguage run = runLanguage(arguments, saved);
    QCOMPARE(run.language, language);
    QCOMPARE(run.unknown, unknown);
}

// TOOLS LANGUAGE keeps the choice in zorval.ini and says it takes effect at the next start; the
// open windows keep their language.
void TestLanguage::choiceKeptForNextStart()
{
    installLanguage(QStringLiteral("en"), QStringLiteral(ZORVAL_QM_DIR));
    WorkFolder folder;
    writeFolder(folder);
    Program program;
    QVERIFY(program.start());
    QAction* japanese = program.action("language_ja");
    QVERIFY(program.action("language_en")->isChecked());
    QCOMPARE(japanese->text(), QStringLiteral("日本語"));
    japanese->trigger();
    QCOMPARE(savedLanguage(*openSettings()), QStringLiteral("ja"));
    QVERIFY(folder.read(QLatin1String(SettingsFileName)).contains("[ui]\nlanguage=ja"));
    auto* notice = program.main->findChild<QMessageBox*>(QStringLiteral("language_notice"));
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->text(), messages::languageAtNextStart(QStringLiteral("日本語")));
    QCOMPARE(program.button(1)->text(), QStringLiteral("APPEND"));
    delete notice;
    // Back to the language in use: kept, and nothing to tell.
    program.action("language_en")->trigger();
    QCOMPARE(savedLanguage(*openSettings()), QStringLiteral("en"));
    QVERIFY(!program.main->findChild<QMessageBox*>(QStringLiteral("language_notice")));
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
