/*
 * Builds the main window and turns its clicks, drops and menu commands into calls on the site list
 * or into signals for other windows. A record command takes a snapshot of the entry boxes where it
 * needs one, runs in the list or in `commands`, and hands back an outcome, which present() alone
 * turns into warnings, box contents, caption and status text. The run state belongs to the list
 * and is shared by reference, so caption and notes read whatever the last command left there. The
 * constructor builds widgets only; load_sequence() must follow it to read the files and fill the
 * boxes.
 */
#include "ui/main/main_window.h"

#include "commands/append_record.h"
#include "commands/categories.h"
#include "commands/data_file_open.h"
#include "commands/delete_record.h"
#include "commands/dropped_link.h"
#include "commands/messages.h"
#include "commands/record_access.h"
#include "commands/settings.h"
#include "commands/site_list.h"
#include "commands/start_up.h"
#include "commands/storability.h"
#include "commands/undo.h"
#include "commands/update_record.h"
#include "commands/view_records.h"
#include "ui/common/captions.h"
#include "ui/common/feedback.h"
#include "ui/common/language.h"
#include "ui/common/text_box.h"
#include "ui/main/site_opener.h"
#include "ui/main/twips.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace {

// The status line's text: one line, cut with "…" where the window ends; the whole text stays the
// label's text (its accessible name) and its tooltip. It never asks the window to grow.
class StatusText : public QLabel {
public:
    using QLabel::QLabel;
    // The width of 0 matters because the window's layout is fixed to its size hint: a long message
    // would otherwise widen the whole window. The stretch given in createControls() is what gives
    // the label its room.
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The text is cut while painting, against the width of that moment, so text() keeps the whole
    // message for statusText() and the tooltip.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                              isEnabled(), shown, foregroundRole());
    }
};

} // namespace

const QString MainWindow::designCaption = QStringLiteral("FELDO ZORVAL    Ver1.22");
const QString MainWindow::blankCategory = commands::blank_category;

// `m_run` refers into the list, and the feedback is held by reference too, so both arguments must
// outlive the window. No file of the list is read here.
MainWindow::MainWindow(SiteList& list, Feedback& feedback)
    : m_list(list), m_run(list.run()), m_feedback(feedback)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(designCaption);
    // With CustomizeWindowHint only the hints named here apply, so the title bar gets a system
    // menu and a close box but no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    createControls();
    createMenus();
    setAcceptDrops(true);
    move(twipsToPixels(3705), twipsToPixels(3240));
}

void MainWindow::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twipsSize(5865, 3510));
    setCentralWidget(client);
    // A fixed single border: the window takes the size of its client area, its menu bar and the
    // status line.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("status_bar"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(twipsToPixels(StatusTwips));
    m_status = new StatusText(bar);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextFormat(Qt::PlainText);
    // Stretch 1 gives the message all the width that the READ ONLY label leaves. That label is
    // added as a permanent widget, which keeps it at the right end.
    bar->addWidget(m_status, 1);
    m_readOnly = new QLabel(tr("READ ONLY"), bar);
    m_readOnly->setObjectName(QStringLiteral("read_only"));
    m_readOnly->hide();
    bar->addPermanentWidget(m_readOnly);

    auto addLabel = [client](const char* name, const QString& caption, QRect geometry) {
        auto* label = new QLabel(caption, client);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(geometry);
        return label;
    };
    // `k` counts from 1 as in the object names, while `m_text` counts from 0: Text1 is
    // `m_text[0]`. Other code here relies on 0 being ADDRESS, 1 HP NAME, 2 COMMENT and 3 the group
    // title.
    auto addText = [this, client](int k, QRect geometry, const QString& initial) {
        auto* edit = new TextBox(initial, client);
        edit->setObjectName(QStringLiteral("Text%1").arg(k));
        // Text1 to Text3 fill fields of 120 bytes; the group title is a line of its own.
        edit->checkStorage(k == 4 ? 0 : SiteRecord::TextWidth);
        edit->setGeometry(geometry);
        // The window filters each box's events so that eventFilter() sees shortcuts and drops
        // before the box handles them.
        edit->installEventFilter(this);
        m_text[k - 1] = edit;
        return edit;
    };
    addLabel("Label1", tr("ADDRESS"), twipsRect(120, 0, 975, 255))
        ->setBuddy(addText(1, twipsRect(1200, 0, 4575, 270), QStringLiteral("http://")));
    addLabel("Label2", tr("HP NAME"), twipsRect(120, 360, 975, 255))
        ->setBuddy(addText(2, twipsRect(1200, 360, 4575, 270), QString()));
    addLabel("Label3", tr("COMMENT"), twipsRect(120, 720, 1095, 255))
        ->setBuddy(addText(3, twipsRect(1200, 720, 4575, 270), QString()));
    addLabel("Label4", tr("ITEM GROUP TITLE "), twipsRect(120, 1200, 1815, 255))
        ->setBuddy(addText(4, twipsRect(1800, 1200, 3975, 270), QString()));

    // Numbered down the columns: Check1..Check6 fill the first column from the top.
    static constexpr int columnLeft[4] = {120, 1560, 3000, 4440};
    // Six boxes to a column: Check8 gives column 7 / 6 = 1 and row 7 % 6 = 1, so it stands at left
    // 1560 and top 1560 + 240 = 1800. Check24 lands in column 3, row 5, at top 2760, and ends at
    // 3000, above the buttons at 3120.
    for (int k = 1; k <= 24; ++k) {
        auto* box = new QCheckBox(blankCategory, client);
        box->setObjectName(QStringLiteral("Check%1").arg(k));
        const int column = (k - 1) / 6;
        const int row = (k - 1) % 6;
        // Wider than the design's 1215 twips, up to the next column, so that six full-width or
        // about twelve ASCII characters of a category name fit in the 9 pt UI font.
        box->setGeometry(twipsRect(columnLeft[column], 1560 + 240 * row, 1425, 240));
        m_check[k - 1] = box;
    }

    // QT_TR_NOOP only marks the captions for translation; tr() looks them up when the buttons are
    // made. Captions, handlers and `columnLeft` are matched by position, so a change of order in
    // one must be made in the others.
    static const char* captions[4] = {QT_TR_NOOP("APPEND"), QT_TR_NOOP("VIEW NEXT"),
                                      QT_TR_NOOP("VIEW BACK"), QT_TR_NOOP("DELETE")};
    static void (MainWindow::*handlers[4])() = {
        &MainWindow::Command1_Click, &MainWindow::Command2_Click, &MainWindow::Command3_Click,
        &MainWindow::Command4_Click};
    for (int k = 1; k <= 4; ++k) {
        auto* button = new QPushButton(tr(captions[k - 1]), client);
        button->setObjectName(QStringLiteral("Command%1").arg(k));
        button->setGeometry(twipsRect(columnLeft[k - 1], 3120, 1215, 255));
        connect(button, &QPushButton::clicked, this, handlers[k - 1]);
        m_command[k - 1] = button;
    }

    // Text1, Text2, Text3, the boxes in number order, the buttons, then Text4.
    QWidget* previous = m_text[0];
    // setTabOrder() links just two widgets, so `previous` is captured by reference and moves on
    // with each call. The calls below must therefore stay in the wanted tab order.
    auto chain = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(m_text[1]);
    chain(m_text[2]);
    for (QCheckBox* box : m_check)
        chain(box);
    for (QPushButton* button : m_command)
        chain(button);
    chain(m_text[3]);
}

// Every shortcut added here is also remembered in `m_menuShortcuts`, the list eventFilter()
// consults. An action given a key by another route would lose it to a text box wherever the box
// claims the same key for editing.
QAction* MainWindow::addCommand(QMenu* menu, const char* name, const QString& caption,
                                const QKeySequence& shortcut, void (MainWindow::*handler)())
{
    auto* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, handler);
    m_menuShortcuts.append(shortcut);
    return action;
}

void MainWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu(tr("FILE(&F)"));
    file->setObjectName(QStringLiteral("FILE_MAIN"));
    addCommand(file, "file_open", tr("FILE OPEN"), QKeySequence(QStringLiteral("Ctrl+O")),
               &MainWindow::file_open_Click);
    addCommand(file, "delete_file", tr("FILE DELETE"), QKeySequence(QStringLiteral("Ctrl+K")),
               &MainWindow::delete_file_Click);
    addCommand(file, "file_append", tr("RECORD APPEND"), QKeySequence(QStringLiteral("Ctrl+A")),
               &MainWindow::file_append_Click);
    addCommand(file, "file_delete", tr("RECORD DELETE"), QKeySequence(QStringLiteral("Ctrl+D")),
               &MainWindow::file_delete_Click);
    addCommand(file, "file_update", tr("RECORD UPDATE"), QKeySequence(QStringLiteral("Ctrl+U")),
               &MainWindow::file_update_Click);
    addCommand(file, "file_undo", tr("RECORD UNDO"), QKeySequence(QStringLiteral("Ctrl+R")),
               &MainWindow::file_undo_Click);
    addCommand(file, "file_redo", tr("RECORD REDO"), QKeySequence(QStringLiteral("Ctrl+Shift+R")),
               &MainWindow::file_redo_Click);
    addCommand(file, "file_import", tr("IMPORT BOOKMARK"), QKeySequence(QStringLiteral("Ctrl+L")),
               &MainWindow::file_import_Click);
    addCommand(file, "quit", tr("QUIT"), QKeySequence(QStringLiteral("Ctrl+Q")),
               &MainWindow::quit_Click);

    QMenu* view = menuBar()->addMenu(tr("VIEW(&V)"));
    view->setObjectName(QStringLiteral("VIEW_MAIN"));
    addCommand(view, "niew_n", tr("VIEW NEXT"), QKeySequence(QStringLiteral("Ctrl+N")),
               &MainWindow::niew_n_Click);
    addCommand(view, "view_b", tr("VIEW BACK"), QKeySequence(QStringLiteral("Ctrl+B")),
               &MainWindow::view_b_Click);
    addCommand(view, "view_find", tr("FIND"), QKeySequence(QStringLiteral("Ctrl+F")),
               &MainWindow::view_find_Click);
    addCommand(view, "open_site", tr("OPEN SITE"), QKeySequence(QStringLiteral("Ctrl+Return")),
               &MainWindow::open_site_Click);

    QMenu* tools = menuBar()->addMenu(tr("TOOLS(&T)"));
    tools->setObjectName(QStringLiteral("TOOLS_MAIN"));
    addCommand(tools, "initenv", tr("ENVIRONMENT SET"), QKeySequence(QStringLiteral("Ctrl+E")),
               &MainWindow::initenv_Click);
    addCommand(tools, "item_change", tr("ITEM CHANGE"), QKeySequence(QStringLiteral("Ctrl+I")),
               &MainWindow::item_change_Click);
    addCommand(tools, "bookmark", tr("MAKE BOOKMARK "), QKeySequence(QStringLiteral("Ctrl+M")),
               &MainWindow::bookmark_Click);
    addCommand(tools, "check_links", tr("CHECK LINKS"), QKeySequence(QStringLiteral("Ctrl+T")),
               &MainWindow::check_links_Click);
    createLanguageMenu(tools);

    QMenu* help = menuBar()->addMenu(tr("HELP(&H)"));
    help->setObjectName(QStringLiteral("HELP_MAIN"));
    // F1 is the desktop's help key; a text box has no use for it.
    addCommand(help, "help_manual", tr("MANUAL"), QKeySequence(Qt::Key_F1),
               &MainWindow::help_manual_Click);
    addCommand(help, "help_about", tr("ABOUT"), QKeySequence(), &MainWindow::help_about_Click);
}

// TOOLS LANGUAGE: the design's English or Japanese, each named in its own language. The choice is
// kept in zorval.ini and taken at the next start, which the notice says.
void MainWindow::createLanguageMenu(QMenu* tools)
{
    QMenu* menu = tools->addMenu(tr("LANGUAGE"));
    menu->setObjectName(QStringLiteral("language"));
    auto* group = new QActionGroup(menu);
    // The tick shows the saved choice, which can differ from the language the windows speak until
    // the program is started again.
    const QString chosen = savedLanguage(*openSettings());
    for (const char* code : {EnglishLanguage, JapaneseLanguage}) {
        const QString language = QString::fromLatin1(code);
        QAction* action = menu->addAction(languageName(language));
        action->setObjectName(QStringLiteral("language_") + language);
        action->setCheckable(true);
        action->setChecked(language == chosen);
        // An action group is exclusive by default, so choosing one language takes the tick off the
        // other.
        group->addAction(action);
        // triggered() comes from the user's choice and not from setChecked(), so ticking the saved
        // language above writes nothing back. `language` is captured by value because the loop
        // variable is gone when the action is used.
        connect(action, &QAction::triggered, this, [this, language] { chooseLanguage(language); });
    }
}

void MainWindow::chooseLanguage(const QString& language)
{
    const auto settings = openSettings();
    saveLanguage(*settings, language);
    // A failed write is told and ends the command here, so the notice never promises a change at
    // the next start that was not kept.
    if (settings->status() != QSettings::NoError) {
        m_feedback.warn(messages::settingsNotSaved(settings->fileName()));
        return;
    }
    // Back to the language the windows speak now: nothing changes at the next start.
    if (language == currentLanguage())
        return;
    // The box is shown without waiting for an answer, so it lives on the heap and deletes itself
    // when closed. Being non-modal, it leaves the window usable meanwhile.
    auto* box = new QMessageBox(QMessageBox::Information, tr("LANGUAGE"),
                                messages::languageAtNextStart(languageName(language)),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("language_notice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// A line edit claims Ctrl+A, Ctrl+U and Ctrl+E for editing; in this window the menu commands win,
// so the shortcut override is refused for every menu shortcut.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        // Returning true keeps the event from the line edit, which would accept it and take the
        // key as an editing command. Left ignored, the key goes on to Qt's shortcut handling,
        // which triggers the menu action.
        if (m_menuShortcuts.contains(pressed)) {
            event->ignore();
            return true;
        }
    }
    // A box takes dropped text as typed text; a link that carries no plain text goes in as its
    // address.
    auto* box = qobject_cast<QLineEdit*>(watched);
    const bool isBox = box && std::find(m_text.begin(), m_text.end(), box) != m_text.end();
    if (isBox && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                  event->type() == QEvent::Drop)) {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves the
        // three types tested above.
        auto* drag = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drag->mimeData();
        // Only a drag without plain text is handled here; one with text is left to the box's own
        // drop handling. Enter and move have to be accepted as well as the drop, since Qt delivers
        // no drop to a widget that refused the drag.
        if (mime && !mime->hasText()) {
            DroppedLink link;
            if (!linkFromMime(*mime, &link))
                return QMainWindow::eventFilter(watched, event);
            // The link is inserted on the drop alone; enter and move events pass through here too
            // and must leave the box unchanged.
            if (event->type() == QEvent::Drop)
                takeLink(mime, box, drag->position().toPoint());
            drag->acceptProposedAction();
            return true;
        }
        if (mime && event->type() == QEvent::Drop && box == m_text[0]) {
            // The box inserts the text once this event is through.
            QTimer::singleShot(0, this, &MainWindow::tellDroppedAddress);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// With a box, the link's address is inserted at the character under `pos`; with a null box, it
// starts a new entry and `pos` is not used. False means that there was no link to take and nothing
// was changed.
bool MainWindow::takeLink(const QMimeData* mime, QLineEdit* box, QPoint pos)
{
    DroppedLink link;
    if (!mime || !linkFromMime(*mime, &link))
        return false;
    if (box) {
        // insert() replaces selected text, so the selection is dropped first and the link goes in
        // between the existing characters.
        box->deselect();
        box->setCursorPosition(box->cursorPositionAt(pos));
        box->insert(link.address);
        box->setFocus();
    } else {
        // A new entry: the boxes as after APPEND, then the link.
        clear_entry();
        setBoxValue(m_text[0], link.address);
        setBoxValue(m_text[1], link.title);
        m_text[1]->setFocus();
    }
    activateWindow();
    // Only ADDRESS is checked: it was filled either by a new entry or by a drop on its own box. A
    // link dropped on another box gets no such message.
    if (!box || box == m_text[0])
        tellDroppedAddress();
    return true;
}

void MainWindow::tellDroppedAddress()
{
    // The whole box is checked and not just the dropped part, as the link may have joined text
    // already there. The check only tells; the text stays in the box uncut.
    const storability::Result result = storability::check(m_text[0]->text(), SiteRecord::TextWidth);
    if (!result.fine())
        say(messages::droppedNotStoredWhole(messages::storageNote(result)));
}

// Accepted only if a link can be read from the drag, the same test takeLink() makes at the drop,
// so what is accepted here is what the drop can use.
void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    DroppedLink link;
    if (event->mimeData() && linkFromMime(*event->mimeData(), &link))
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    DroppedLink link;
    if (event->mimeData() && linkFromMime(*event->mimeData(), &link))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (takeLink(event->mimeData(), nullptr, {}))
        event->acceptProposedAction();
}

// Each call replaces the line and its tooltip together, so the tooltip always holds the full form
// of the text shown cut. An empty text clears both.
void MainWindow::say(const QString& text)
{
    m_status->setText(text);
    m_status->setToolTip(text);
    m_status->update();
}

QString MainWindow::statusText() const
{
    return m_status->text();
}

QString MainWindow::readOnlyNote() const
{
    // isHidden() asks whether the label itself was hidden, so the answer is right even before the
    // window is on screen, when isVisible() would be false for every child.
    return m_readOnly->isHidden() ? QString() : m_readOnly->toolTip();
}

// An empty `readOnly` note hides the label and clears its tooltip, so nothing of the file opened
// before remains. The status line is replaced in either case.
void MainWindow::tellOpened()
{
    const commands::OpenedNote note = commands::opened_note(m_run);
    m_readOnly->setToolTip(note.readOnly);
    m_readOnly->setAccessibleDescription(note.readOnly);
    m_readOnly->setVisible(!note.readOnly.isEmpty());
    say(note.said);
}

// Shows the start-up results in order: category names, warnings, caption, then the status line.
// The caption and the opened note read the run state, so they must come after the list has done
// its loading.
void MainWindow::load_sequence(EnvTable& table)
{
    const commands::StartUpOutcome outcome = m_list.load_sequence(table);
    if (outcome.noProgramFiles) {
        // One word about the folder rather than one warning for each file it lacks; the
        // commands still tell their own failures when they are used.
        m_feedback.warn(messages::noProgramFiles(QDir::currentPath(), sampleFolder()));
        // The entry is set directly and not through present(), which would add a warning for the
        // category file to the one just given.
        setItemEntry(outcome.categories.entry);
    } else {
        if (outcome.envWarning)
            m_feedback.warn(messages::text(*outcome.envWarning)); // read, but a line was too long
        present(outcome.categories);
        if (outcome.openWarning)
            m_feedback.warn(messages::text(*outcome.openWarning));
    }
    m_feedback.warnAll(m_list.takeWarnings()); // the journal, if it has a damaged end
    refresh_caption();
    tellOpened();
}

void MainWindow::refresh_caption()
{
    // `%1` is the record count and `%2` the displayed slot: 12 records with slot 3 shown end the
    // caption in "REC:12   DSP:3".
    setWindowTitle(
        tr("FELDO ZORVAL    Ver1.22       REC:%1   DSP:%2").arg(m_run.rec_count).arg(m_run.dsp_no));
}

void MainWindow::show_record(const SiteRecord& record)
{
    setBoxValue(m_text[0], record.address);
    setBoxValue(m_text[1], record.hp_name);
    setBoxValue(m_text[2], record.comment);
    // A box is ticked where its character is "@". The length is tested before the character is
    // read, so flags of 10 characters leave Check11 to Check24 unticked instead of reading past
    // the end.
    for (int k = 1; k <= 24; ++k)
        m_check[k - 1]->setChecked(record.flags.size() >= k && record.flags[k - 1] == u'@');
}

void MainWindow::collect_flags()
{
    commands::collect_flags(m_run, entryFields().checked);
}

// Clears what belongs to one record and keeps the group title and the category captions, which
// belong to the whole list.
void MainWindow::clear_entry()
{
    for (QCheckBox* box : m_check)
        box->setChecked(false);
    setBoxValue(m_text[0], QStringLiteral("http://"));
    setBoxValue(m_text[1], QString());
    setBoxValue(m_text[2], QString());
}

// The entry is shown even when there is an error, so the boxes change before the warning appears.
void MainWindow::present(const commands::CategoriesOutcome& outcome)
{
    setItemEntry(outcome.entry);
    if (outcome.error)
        m_feedback.warn(messages::text(*outcome.error));
}

void MainWindow::present(const commands::SetDataOutcome& outcome)
{
    present(outcome.categories);
    if (outcome.openWarning)
        m_feedback.warn(messages::text(*outcome.openWarning));
    m_feedback.warnAll(m_list.takeWarnings()); // the new file's journal, if it has a damaged end
    clear_entry();
    // The caption set here carries no fresh record count; it stays until a later command calls
    // refresh_caption().
    setWindowTitle(commands::set_data_caption);
    tellOpened();
}

QString MainWindow::groupTitle() const
{
    return m_text[3]->text();
}

void MainWindow::setGroupTitle(const QString& title)
{
    setBoxValue(m_text[3], title);
}

QString MainWindow::categoryCaption(int k) const
{
    // Captions are read through userCaption() and written through setUserCaption(), not through
    // the box's own text, so the two must be kept as a pair. `k` runs from 1 to 24 and is not
    // checked.
    return userCaption(m_check[k - 1]);
}

void MainWindow::setCategoryCaption(int k, const QString& caption)
{
    setUserCaption(m_check[k - 1], caption);
}

ItemEntry MainWindow::itemEntry() const
{
    ItemEntry entry;
    entry.title = groupTitle();
    for (int k = 1; k <= 24; ++k)
        entry.names[k - 1] = categoryCaption(k);
    return entry;
}

void MainWindow::setItemEntry(const ItemEntry& entry)
{
    setGroupTitle(entry.title);
    for (int k = 1; k <= 24; ++k)
        setCategoryCaption(k, entry.names[k - 1]);
}

// A copy of the boxes at this moment, taken afresh for each append, update or delete. The group
// title is not part of it.
EntryFields MainWindow::entryFields() const
{
    EntryFields fields;
    for (int k = 1; k <= 24; ++k)
        fields.checked[size_t(k - 1)] = m_check[k - 1]->isChecked();
    fields.address = m_text[0]->text();
    fields.hp_name = m_text[1]->text();
    fields.comment = m_text[2]->text();
    return fields;
}

// The parts of an outcome are independent, but their order counts. A record is shown before the
// texts are emptied, so both together leave its ticks with empty boxes; clearing the entry comes
// last and wins over either.
void MainWindow::present(const RecordOutcome& outcome)
{
    if (outcome.error)
        m_feedback.warn(messages::text(*outcome.error));
    if (outcome.beep)
        m_feedback.beep();
    if (outcome.shown)
        show_record(*outcome.shown);
    if (outcome.refreshCaption)
        refresh_caption();
    if (outcome.emptyTexts) {
        for (int k = 1; k <= 3; ++k)
            setBoxValue(m_text[k - 1], QString());
    }
    if (outcome.clearEntry)
        clear_entry();
    if (outcome.closeDeleteQuestion)
        emit deleteQuestionClosed();
    // After an error the status line keeps its earlier message, since the warning has told the
    // failure.
    if (!outcome.error && !outcome.status.isEmpty())
        say(outcome.status);
    // Warnings the list gathered along the way are taken after every record command, with or
    // without an error, so that they do not wait for a later one.
    m_feedback.warnAll(m_list.takeWarnings());
}

// The second half of a deletion: the DELETE button and menu item only emit deleteRequested(), and
// the list is changed here. The boxes are read now, so edits made while the question was open are
// included.
void MainWindow::delete_confirm()
{
    present(m_list.deleteRecord(entryFields()));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close request is never refused: it ends the program.
    event->accept();
    // The same signal as QUIT sends, so both ways out end in one place; this window does not end
    // the program itself.
    emit quitRequested();
}

void MainWindow::Command1_Click()
{
    present(m_list.append(entryFields()));
}

void MainWindow::Command2_Click()
{
    present(commands::view_next(m_run));
}

void MainWindow::Command3_Click()
{
    present(commands::view_back(m_run));
}

void MainWindow::Command4_Click()
{
    emit deleteRequested();
}

void MainWindow::file_open_Click()
{
    emit fileOpenRequested();
}

void MainWindow::delete_file_Click()
{
    emit fileDeleteRequested();
}

void MainWindow::file_append_Click()
{
    present(m_list.append(entryFields()));
}

void MainWindow::file_delete_Click()
{
    emit deleteRequested();
}

void MainWindow::file_update_Click()
{
    present(m_list.update(entryFields()));
}

void MainWindow::file_import_Click()
{
    emit importRequested();
}

void MainWindow::file_undo_Click()
{
    present(m_list.undo());
}

void MainWindow::file_redo_Click()
{
    present(m_list.redo());
}

void MainWindow::quit_Click()
{
    emit quitRequested();
}

void MainWindow::niew_n_Click()
{
    present(commands::view_next(m_run));
}

void MainWindow::view_b_Click()
{
    present(commands::view_back(m_run));
}

bool MainWindow::show_slot(int n)
{
    const RecordOutcome outcome = commands::show_slot(m_run, n);
    present(outcome);
    // A failure has already been told by present(), so a caller that gets false need not warn
    // again.
    return !outcome.error;
}

void MainWindow::view_find_Click()
{
    emit findRequested();
}

void MainWindow::open_site_Click()
{
    // The address comes from the box as it stands, so an edited or newly typed one can be opened
    // before it is stored.
    open_site(m_feedback, m_text[0]->text());
}

void MainWindow::initenv_Click()
{
    emit environmentSetRequested();
}

void MainWindow::item_change_Click()
{
    emit itemChangeRequested();
}

void MainWindow::bookmark_Click()
{
    emit bookmarkRequested();
}

void MainWindow::check_links_Click()
{
    emit checkLinksRequested();
}

void MainWindow::help_manual_Click()
{
    const QString manual = installedManual();
    if (manual.isEmpty()) {
        m_feedback.warn(messages::manualMissing());
        return;
    }
    // Opened through siteOpener(), which returns the function to call. A false result becomes a
    // warning that names the manual's path.
    if (!siteOpener()(QUrl::fromLocalFile(manual)))
        m_feedback.warn(
            messages::text(CommandError::about(CommandError::Kind::OpenFailed, manual)));
}

void MainWindow::help_about_Click()
{
    auto* box = new QMessageBox(
        QMessageBox::Information, tr("ABOUT"),
        messages::aboutText(QDir::currentPath(), m_run.data_handle.isOpen()
                                                     ? QFileInfo(m_run.data_file).absoluteFilePath()
                                                     : QString()),
        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("about"));
    box->setTextFormat(Qt::RichText);
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// The candidates are relative to the program's folder, not the current one. A program in /usr/bin
// tries /usr/bin/../share/zorval/sample first and, if env.dat is there, returns
// /usr/share/zorval/sample. The last return is a fixed fallback that is not checked, so the folder
// may not exist.
QString MainWindow::sampleFolder()
{
    const QDir programs(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {QStringLiteral("../share/zorval/sample"), QStringLiteral("../sample")}) {
        if (QFileInfo::exists(programs.filePath(candidate + QStringLiteral("/env.dat"))))
            return QDir::cleanPath(programs.filePath(candidate));
    }
    return QStringLiteral("/usr/share/zorval/sample");
}

QString MainWindow::installedManual()
{
    // Installed beside the program's folder, or the checkout's own when run from its build folder.
    const QDir programs(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {QStringLiteral("../share/doc/zorval/README.md"), QStringLiteral("../README.md")}) {
        const QFileInfo file(programs.filePath(candidate));
        // The first readable file wins, and its canonical path is returned without ".." or
        // symbolic links. If neither can be read the result is empty, which help_manual_Click()
        // reports as a missing manual.
        if (file.isFile() && file.isReadable())
            return file.canonicalFilePath();
    }
    return QString();
}
