/*
 * Builds the program's windows on demand and joins them by connecting the signals of one to the
 * slots of another. start() must run first, because the lazily created dialogs take main as their
 * parent and several of their handlers call it directly. From then on a request raised by a window
 * lands in a lambda here, which fetches the target window through its accessor and calls it. The
 * windows share the open list and its run state, while QPointer slots tell whether a window still
 * exists. Warnings, fitting windows on screen and the offer to merge conflict copies are handled
 * here too.
 */
#include "app/app_context.h"

#include "commands/categories.h"
#include "commands/data_file_entry.h"
#include "commands/data_file_open.h"
#include "commands/environment_table.h"
#include "commands/line_merge.h"
#include "commands/messages.h"
#include "ui/environment/envcont.h"
#include "ui/environment/item_editor.h"
#include "ui/export/bookmark_dialog.h"
#include "ui/files/file_access.h"
#include "ui/files/file_entry.h"
#include "ui/files/message_dialog.h"
#include "ui/find/find_window.h"
#include "ui/import/import_dialog.h"
#include "ui/links/link_check_window.h"
#include "ui/main/backup_progress.h"
#include "ui/main/data_file_watch.h"
#include "ui/main/del_form.h"
#include "ui/main/main_window.h"
#include "ui/merge/merge_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <utility>

AppContext::AppContext()
{
    // Installed on the application object, the filter sees the events of every widget in the
    // program, so eventFilter can fit new windows without their help. No application object means
    // no filter.
    if (qApp)
        qApp->installEventFilter(this);
    // The lambda reads m_main when a wait begins, not now: main does not exist yet at this point.
    run.safety.setBackupWaiter([this](BackupJob& job) { waitForBackup(job, m_main); });
    m_watch = new DataFileWatch(run, this);
    connect(m_watch, &DataFileWatch::replaced, this, &AppContext::dataFileReplaced);
    connect(m_watch, &DataFileWatch::folderChanged, this, [this] {
        // A conflict copy that came while the program runs is offered once.
        if (!m_main || (m_merge && m_merge->isVisible()))
            return;
        QStringList copies;
        if (run.data_handle.isOpen())
            copies = merge::conflictCopiesOf(run.data_handle.path());
        for (const QString& file : lineMergeFiles())
            copies += line_merge::copiesOf(file);
        // One copy not yet offered is enough. offerMerge searches for the copies again itself, so
        // this list only decides whether to call it.
        for (const QString& copy : copies)
            if (!m_offered.contains(copy)) {
                offerMerge();
                return;
            }
    });
}

AppContext::~AppContext()
{
    // Main has no parent, so it is deleted here, and its child dialogs go with it. This happens
    // before the members are destroyed, while the list the windows refer to still exists. If
    // quit() has already led to its deletion, the QPointer is null and the delete does nothing.
    delete m_main;
}

void AppContext::start()
{
    if (m_main)
        return;
    m_main = new MainWindow(list, *this);
    connect(m_main, &MainWindow::quitRequested, this, &AppContext::quit);
    connect(m_main, &MainWindow::deleteRequested, this, [this] { del_form()->showRecordMode(); });
    connect(m_main, &MainWindow::deleteQuestionClosed, this, [this] {
        if (m_delForm)
            m_delForm->hide();
    });
    connect(m_main, &MainWindow::fileOpenRequested, this,
            [this] { fileaccess()->openInOpenMode(); });
    connect(m_main, &MainWindow::fileDeleteRequested, this,
            [this] { fileaccess()->openInDeleteMode(); });
    connect(m_main, &MainWindow::environmentSetRequested, this, [this] { envcont()->initenv(); });
    connect(m_main, &MainWindow::itemChangeRequested, this, [this] { item()->item_change(); });
    connect(m_main, &MainWindow::bookmarkRequested, this, [this] { bookmark()->bookmark(); });
    connect(m_main, &MainWindow::importRequested, this, [this] { importDialog()->showImport(); });
    connect(m_main, &MainWindow::mergeRequested, this, &AppContext::mergeFile);
    connect(m_main, &MainWindow::findRequested, this, [this] {
        // The captions are read again at each request, because they can change while the find
        // window stays open. Categories count from 1 and the array from 0, so category 24 goes to
        // names[23].
        std::array<QString, 24> names;
        for (int k = 1; k <= 24; ++k)
            names[std::size_t(k - 1)] = m_main->categoryCaption(k);
        find()->setCategoryNames(names);
        find()->find();
    });
    connect(m_main, &MainWindow::checkLinksRequested, this, [this] { linkcheck()->check_links(); });
    // The environment dialog exists from the first step of the load sequence on: env.dat is read
    // into its table.
    EnvCont* env = envcont();
    // The load sequence works on a copy of the dialog's table, and the copy is put back once the
    // sequence is over.
    EnvTable table = env->table();
    // A warning of the load sequence is shown once main is up, in front of it; shown before,
    // main would come up over it.
    m_holdWarnings = true;
    m_main->load_sequence(table);
    env->setTable(table);
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
    // Runs while warnings are still held, so a complaint about an unreadable conflict copy joins
    // the others and waits for main to be painted.
    offerMerge();
    m_holdWarnings = false;
    // Emitted after holding has ended and main exists. Links that came in earlier are shown from
    // this signal, and a warning they cause gets its box at once.
    emit started();
    if (m_heldWarnings.isEmpty())
        return;
    // The boxes are made once main has had its first paint (or half a second has passed): main
    // comes up at once, whatever there is to tell.
    struct FirstPaint : QObject {
        std::function<void()> then;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The filter runs before main handles the paint event, so the call is put off by a
            // zero timer until control is back in the event loop. Emptying the function in the
            // same step keeps later paints from starting it again.
            if (event->type() == QEvent::Paint && then)
                QTimer::singleShot(0, parent(), std::exchange(then, {}));
            return false;
        }
    };
    auto* watch = new FirstPaint;
    // Owned by main, the watcher lives as long as the window it filters, and its pending timer is
    // dropped with it.
    watch->setParent(m_main);
    const auto tell = [this] {
        // The list is emptied before the boxes are made, so a held warning cannot be shown twice.
        const QStringList held = std::exchange(m_heldWarnings, {});
        for (const QString& text : held)
            showInFront(warningBox(text));
    };
    watch->then = tell;
    m_main->installEventFilter(watch);
    // Covers a main window that is not painted in time. Whichever of paint and timer comes first
    // takes the function out, and the other then finds it empty.
    QTimer::singleShot(500, watch, [watch] {
        if (watch->then)
            std::exchange(watch->then, {})();
    });
}

bool AppContext::eventFilter(QObject* watched, QEvent* event)
{
    // Show arrives here before the widget itself handles it, so the window is adjusted ahead of
    // that. Child widgets get Show too and are passed over by isWindow(). The event is not
    // consumed.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            fitOnScreen(widget);
    }
    return QObject::eventFilter(watched, event);
}

void AppContext::fitOnScreen(QWidget* window)
{
    // The screen under the window's centre decides, so a window across two screens is fitted to
    // the one holding its middle. A centre that lies on no screen falls back to the screen Qt
    // assigns to the window.
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the window is first mapped its frame is not known: allow for a common one.
    const QMargins frame =
        window->testAttribute(Qt::WA_WState_Created) &&
                window->frameGeometry() != window->geometry()
            ? QMargins(window->geometry().left() - window->frameGeometry().left(),
                       window->geometry().top() - window->frameGeometry().top(),
                       window->frameGeometry().right() - window->geometry().right(),
                       window->frameGeometry().bottom() - window->geometry().bottom())
            : QMargins(4, 30, 4, 4);
    // The room is for the client area, without the frame. With an available area of 1920x1080 at
    // (0,0) and the assumed margins, it starts at (4,30), measures 1912x1046 and ends at right
    // 1915, bottom 1075.
    const QRect room = area.marginsRemoved(frame);
    if (room.width() <= 0 || room.height() <= 0)
        return;
    QSize size = window->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        // A dimension that fits is left alone: 2000x900 in a room of 1912x1046 becomes 1912x900.
        // The minimum size wins over the room, so the result may still be too large. A window
        // whose minimum equals its maximum is not resized.
        const QSize smaller = size.boundedTo(room.size()).expandedTo(window->minimumSize());
        if (smaller != size && window->minimumSize() != window->maximumSize()) {
            window->resize(smaller);
            // Read back because resize() keeps to the window's own size limits and may not give
            // exactly what was asked.
            size = window->size();
        }
    }
    // pos() includes the frame and geometry() does not. The fitting is done in client coordinates,
    // and just the difference is applied to pos(), which is what move() expects.
    QPoint at = window->pos();
    const QPoint topLeft = window->geometry().topLeft();
    QRect placed(topLeft, size);
    // Right and bottom are corrected before left and top, so that the top left corner wins when
    // the window is too large. A fixed width of 2000 is first moved to left -84 to end at 1915,
    // then back to left 4.
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    if (placed.left() < room.left())
        placed.moveLeft(room.left());
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    // For example, a client area at (100,10) with its frame at (96,-20) must come down to y 30.
    // The offset is (0,20), and the window moves to (96,0).
    if (placed.topLeft() != topLeft)
        window->move(at + (placed.topLeft() - topLeft));
}

void AppContext::showInFront(QWidget* box)
{
    box->show();
    box->raise();
    box->activateWindow();
}

void AppContext::quit()
{
    // A second request, from whatever source, finds the flag set and does nothing, so the list is
    // closed and programEnded sent once.
    if (m_ended)
        return;
    m_ended = true;
    list.close();
    // Every dialog is a child of main and closes with it.
    if (m_main) {
        m_main->hide();
        // Deletion is deferred because quit() can be running inside a signal of main itself, which
        // must outlive its own handler. Main therefore still exists when programEnded is emitted.
        m_main->deleteLater();
    }
    emit programEnded();
    QCoreApplication::exit(0);
}

MainWindow* AppContext::main() const
{
    return m_main;
}

// A window closed from its frame deletes itself; the QPointer then reads null and the next use
// creates it afresh with its designed contents.
template <typename T, typename... Args> static T* createOnce(QPointer<T>& slot, Args&&... args)
{
    if (!slot)
        slot = new T(std::forward<Args>(args)...);
    return slot;
}

EnvCont* AppContext::envcont()
{
    // The early return matters in this accessor and in those built like it: the connections below
    // belong to a newly made window, and making them again would run the handlers twice per
    // signal.
    if (m_envcont)
        return m_envcont;
    createOnce(m_envcont, list, *this, m_main.data());
    connect(m_envcont, &EnvCont::environmentSet, m_main,
            qOverload<const commands::SetDataOutcome&>(&MainWindow::present));
    // Qt calls slots in the order they were connected, so main presents the new environment before
    // a merge is offered for it.
    connect(m_envcont, &EnvCont::environmentSet, this, &AppContext::offerMerge);
    return m_envcont;
}

ItemEditor* AppContext::item()
{
    if (m_item)
        return m_item;
    // The editor gets functions instead of values, so it sees the table and the entry as they are
    // when it asks, even if they changed after it was created.
    ItemEditor::Sources sources{[this] { return envcont()->table(); },
                                [this] { return m_main->itemEntry(); }};
    createOnce(m_item, list, *this, std::move(sources), m_main.data());
    // The live mirror: every change of a box shows at once in the main window.
    connect(m_item, &ItemEditor::categoryEdited, m_main, [this](int k, const QString& text) {
        // Number 25 stands for the group title, which main keeps apart from the numbered category
        // captions.
        if (k == 25)
            m_main->setGroupTitle(text);
        else
            m_main->setCategoryCaption(k, text);
    });
    // The ITEM CHANGE that creates the window reads the file again at once; a failure is told by
    // that second read only.
    m_item->load_item_editor(false);
    return m_item;
}

ItemEditor* AppContext::itemIfCreated() const
{
    // Unlike item(), this does not create anything: it gives null before the first use and after
    // the window was destroyed. The other IfCreated methods work the same way.
    return m_item;
}

FileAccess* AppContext::fileaccess()
{
    if (m_fileaccess)
        return m_fileaccess;
    createOnce(m_fileaccess, list, *this, m_main.data());
    connect(m_fileaccess, &FileAccess::entryPrepared, this,
            [this] { fileentry()->setCaptions(commands::option_captions(envcont()->table())); });
    // Locked mode goes on before the slot question appears and is taken off when that question is
    // closed from its frame. A completed entry sets it again in enterFile.
    connect(m_fileaccess, &FileAccess::entryRequested, this, [this] {
        envcont()->setLockedMode(true);
        fileentry()->showModeless();
    });
    connect(m_fileaccess, &FileAccess::filePicked, this, [this](const QString& path) {
        // One dialog picks files for two targets, and the purpose it was opened with decides which
        // gets the path. The pointers are tested instead of calling the accessors, which would
        // recreate a target the user has closed. In that case a warning is given and the picker
        // stays open.
        if (m_fileaccess->pickFor() == FileAccess::PickFor::Import) {
            if (!m_import) {
                warn(messages::text(
                    CommandError::about(CommandError::Kind::ImportTargetClosed, path)));
                return;
            }
            m_fileaccess->hide();
            m_import->setFileName(path);
            return;
        }
        if (!m_bookmark) {
            warn(messages::text(CommandError::about(CommandError::Kind::PickTargetClosed, path)));
            return;
        }
        m_bookmark->setFileName(path);
        m_fileaccess->hide();
    });
    connect(m_fileaccess, &FileAccess::deleteRequested, this,
            [this] { del_form()->showFileMode(); });
    // Tests the pointer so that a finished delete does not create a confirmation dialog merely to
    // hide it.
    connect(m_fileaccess, &FileAccess::fileDeleted, this, [this] {
        if (m_delForm)
            m_delForm->hide();
    });
    return m_fileaccess;
}

FileAccess* AppContext::fileaccessIfCreated() const
{
    return m_fileaccess;
}

FileEntry* AppContext::fileentry()
{
    if (m_fileentry)
        return m_fileentry;
    createOnce(m_fileentry, m_main.data());
    connect(m_fileentry, &FileEntry::entryRequested, this, &AppContext::enterFile);
    connect(m_fileentry, &FileEntry::cancelled, this, [this] { envcont()->hide(); });
    connect(m_fileentry, &FileEntry::closedFromFrame, this,
            [this] { envcont()->setLockedMode(false); });
    return m_fileentry;
}

// ENTRY: the file named in the file access dialog goes into slot k of the environment table.
void AppContext::enterFile(int k)
{
    // A file access dialog closed from its frame meanwhile (or emptied) names no file.
    if (!m_fileaccess || m_fileaccess->fileName().isEmpty()) {
        show_notice(messages::no_filename());
        return;
    }
    EnvCont* env = envcont();
    // The entry is tried on a copy. An error returns before setTable, so the dialog's table stays
    // as it was and both dialogs remain open for another try.
    EnvTable table = env->table();
    if (const auto error = commands::entry(table, k, m_fileaccess->joinedPath(), run.data_handle)) {
        warn(messages::text(*error));
        return;
    }
    env->setTable(table);
    m_fileentry->hide();
    m_fileaccess->hide();
    env->setLockedMode(true);
    env->show();
    env->raise();
}

BookMarkF* AppContext::bookmark()
{
    if (m_bookmark)
        return m_bookmark;
    // The title is asked for at the time of use, and an empty one is given when main is gone.
    createOnce(
        m_bookmark, list, *this, [this] { return m_main ? m_main->groupTitle() : QString(); },
        m_main.data());
    m_bookmark->setCategoryNames([this] { return categoryNames(); });
    connect(m_bookmark, &BookMarkF::pickRequested, this,
            [this] { fileaccess()->openInPickMode(); });
    connect(m_bookmark, &BookMarkF::written, m_main, &MainWindow::say);
    return m_bookmark;
}

BookMarkF* AppContext::bookmarkIfCreated() const
{
    return m_bookmark;
}

ImportDialog* AppContext::importDialog()
{
    if (m_import)
        return m_import;
    createOnce(m_import, list, *this, m_main.data());
    m_import->setCategoryNames([this] { return categoryNames(); });
    connect(m_import, &ImportDialog::pickRequested, this,
            [this] { fileaccess()->openInPickMode(FileAccess::PickFor::Import); });
    connect(m_import, &ImportDialog::listWritten, this, [this] {
        if (m_main)
            m_main->refresh_caption();
    });
    return m_import;
}

std::array<QString, 24> AppContext::categoryNames() const
{
    std::array<QString, 24> names;
    if (m_main) {
        for (int k = 1; k <= 24; ++k)
            names[size_t(k - 1)] = m_main->categoryCaption(k);
    }
    return names;
}

ImportDialog* AppContext::importDialogIfCreated() const
{
    return m_import;
}

DelForm* AppContext::del_form()
{
    if (m_delForm)
        return m_delForm;
    createOnce(m_delForm, m_main.data());
    // One form asks both questions, and the mode it was shown in belongs to the caller. The
    // answers come back as separate signals: a record goes to main, a file to the file access
    // dialog.
    connect(m_delForm, &DelForm::recordDeleteConfirmed, m_main, &MainWindow::delete_confirm);
    connect(m_delForm, &DelForm::fileDeleteConfirmed, this, [this] { fileaccess()->delete_ok(); });
    return m_delForm;
}

DelForm* AppContext::delFormIfCreated() const
{
    return m_delForm;
}

MessageDialog* AppContext::message()
{
    // Nothing needs connecting here, so createOnce alone is enough and no early return is
    // required.
    return createOnce(m_message, m_main.data());
}

FindWindow* AppContext::find()
{
    if (m_find)
        return m_find;
    createOnce(m_find, list, *this, m_main.data());
    // A hit chosen in FIND is shown in main, which comes to the front for the record commands.
    connect(m_find, &FindWindow::slotChosen, m_main, [this](int n) {
        if (m_main->show_slot(n)) {
            m_main->raise();
            m_main->activateWindow();
        }
    });
    connect(m_find, &FindWindow::restored, m_main, [this](const RecordOutcome& outcome) {
        m_main->present(outcome);
        // As SHOW does: main comes to the front with the entry, ready for the record commands.
        if (outcome.written > 0) {
            m_main->raise();
            m_main->activateWindow();
        }
    });
    // The find and link check windows refer to each other. Asking for the other one inside the
    // handler, not while being created, keeps the two accessors from calling each other without
    // end.
    connect(m_find, &FindWindow::checkLinksRequested, this,
            [this](const QList<int>& listed) { linkcheck()->check_links(listed); });
    connect(m_find, &FindWindow::newAddressRequested, m_main,
            [this](int slot, const QString& address) {
                // RECORD UPDATE writes over the entry main shows: the entry comes first, then its
                // new address, for the user to check and store. Nothing is written here.
                if (!m_main->show_slot(slot))
                    return;
                m_main->text(1)->setText(address);
                m_main->raise();
                m_main->activateWindow();
                m_main->text(1)->setFocus();
            });
    return m_find;
}

FindWindow* AppContext::findIfCreated() const
{
    return m_find;
}

LinkCheckWindow* AppContext::linkcheck()
{
    if (m_linkcheck)
        return m_linkcheck;
    LinkCheckWindow* window = createOnce(m_linkcheck, list, *this, m_main.data());
    connect(window, &LinkCheckWindow::showInFindRequested, this, [this] {
        std::array<QString, 24> names = categoryNames();
        // The names are set before showing, since find() may just have created the window without
        // any.
        find()->setCategoryNames(names);
        find()->showLinkProblems();
    });
    return window;
}

LinkCheckWindow* AppContext::linkcheckIfCreated() const
{
    return m_linkcheck;
}

MergeWindow* AppContext::mergeWindow()
{
    if (m_merge)
        return m_merge;
    createOnce(m_merge, list, m_main.data());
    m_merge->setCategoryNames([this] { return categoryNames(); });
    // This window is not handed the AppContext, so its warnings and results reach the user through
    // signals.
    connect(m_merge, &MergeWindow::warned, this, &AppContext::warn);
    connect(m_merge, &MergeWindow::textFilesMerged, this, &AppContext::textFilesMerged);
    connect(m_merge, &MergeWindow::merged, this, [this](const QString& summary) {
        m_main->refresh_caption();
        show_notice(summary);
    });
    return m_merge;
}

MergeWindow* AppContext::mergeIfCreated() const
{
    return m_merge;
}

QStringList AppContext::lineMergeFiles() const
{
    // The open environment's item entry file, and env.dat in the working folder.
    QStringList files;
    // The category file now shown takes precedence over the one named in the run state. Paths are
    // made absolute because lineMerges and textFilesMerged compare them as plain strings.
    const QString item =
        run.shownCategoriesFile.isEmpty() ? run.item_file : run.shownCategoriesFile;
    if (!item.isEmpty())
        files.append(QFileInfo(item).absoluteFilePath());
    files.append(QFileInfo(env_file_name).absoluteFilePath());
    return files;
}

std::vector<line_merge::Plan> AppContext::lineMerges()
{
    std::vector<line_merge::Plan> plans;
    const QStringList files = lineMergeFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QStringList copies = line_merge::copiesOf(files[i]);
        if (copies.isEmpty() || !QFileInfo(files[i]).isFile())
            continue;
        // Recorded before the plan is made, so a copy that turns out unreadable also counts as
        // offered and does not by itself cause a new offer at the next folder change. Repeated
        // entries do no harm, as the list is only searched.
        m_offered.append(copies.first());
        const line_merge::Kind kind = files[i] == QFileInfo(env_file_name).absoluteFilePath()
                                          ? line_merge::Kind::Environment
                                          : line_merge::Kind::Categories;
        line_merge::Plan plan = line_merge::planFor(kind, files[i], copies.first());
        if (plan.error)
            warn(messages::text(*plan.error));
        else
            plans.push_back(std::move(plan));
    }
    return plans;
}

void AppContext::offerMerge()
{
    // Must come before the early return below, so that the watcher is told to follow even when
    // there is nothing to merge.
    m_watch->follow();
    QString dataCopy;
    // A read-only data file gets no offer, but the text files beside it are still considered.
    if (run.data_handle.isOpen() && !run.data_handle.isReadOnly()) {
        const QStringList copies = merge::conflictCopiesOf(run.data_handle.path());
        if (!copies.isEmpty())
            dataCopy = copies.first();
    }
    std::vector<line_merge::Plan> lines = lineMerges();
    if (dataCopy.isEmpty() && lines.empty())
        return;
    if (!dataCopy.isEmpty())
        m_offered.append(dataCopy);
    // The data copy may be empty here, when only text files have something to merge.
    mergeWindow()->showMerge(dataCopy, std::move(lines));
}

void AppContext::textFilesMerged(const QStringList& paths)
{
    const QString envPath = QFileInfo(env_file_name).absoluteFilePath();
    for (const QString& path : paths) {
        if (path == envPath) {
            // The environment dialog's table takes the merged names; the open data file stays.
            EnvFileContents contents;
            // A failed read leaves the table untouched and goes on with the next path.
            if (!readEnvFile(env_file_name, &contents, nullptr))
                continue;
            EnvTable table = envcont()->table();
            // The file's list holds the eight item names first and the eight data paths after
            // them: for k = 2 the name is names[2] and the path names[10].
            for (int k = 0; k < 8; ++k) {
                table.item_name[size_t(k)] = contents.names[size_t(k)];
                table.data_path[size_t(k)] = contents.names[size_t(8 + k)];
            }
            envcont()->setTable(table);
        } else if (m_main && !run.shownCategoriesFile.isEmpty() &&
                   QFileInfo(run.shownCategoriesFile).absoluteFilePath() == path) {
            // Reloads the categories only if the merged file is the one on display; another merged
            // category file changes nothing on screen.
            m_main->present(commands::load_categories(run.shownCategoriesFile));
        }
    }
}

void AppContext::dataFileReplaced()
{
    if (!m_main)
        return;
    // Reopening comes first because the caption and the notice below use the file name and record
    // count it leaves in the run state.
    open_data_file();
    m_main->refresh_caption();
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a file name containing %2 would itself be filled in.
    show_notice(tr("%1 was replaced by another program and has been read again: REC:%2")
                    .arg(QFileInfo(run.data_file).fileName(), messages::count(run.rec_count)));
    offerMerge();
}

void AppContext::mergeFile()
{
    const QStringList copies =
        run.data_handle.isOpen() ? merge::conflictCopiesOf(run.data_handle.path()) : QStringList();
    // Asked for even when the data file has a copy, so that one merge window can take both kinds
    // together.
    std::vector<line_merge::Plan> lines = lineMerges();
    if (!copies.isEmpty() || !lines.empty()) {
        mergeWindow()->showMerge(copies.isEmpty() ? QString() : copies.first(), std::move(lines));
        return;
    }
    auto* pick =
        new QFileDialog(m_main, tr("MERGE FILE"), QFileInfo(run.data_handle.path()).absolutePath());
    pick->setObjectName(QStringLiteral("merge_pick"));
    pick->setAttribute(Qt::WA_DeleteOnClose);
    pick->setFileMode(QFileDialog::ExistingFile);
    pick->setOption(QFileDialog::DontUseNativeDialog);
    connect(pick, &QFileDialog::fileSelected, this,
            [this](const QString& path) { mergeWindow()->showMerge(path); });
    // open() returns at once, so the choice arrives through fileSelected. Cancelling sends no such
    // signal, and the dialog deletes itself either way.
    pick->open();
}

void AppContext::beep()
{
    ++m_beeps;
    QApplication::beep();
}

QMessageBox* AppContext::warningBox(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("FELDO ZORVAL"), text,
                                QMessageBox::Ok, m_main);
    box->setObjectName(QStringLiteral("warning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal, so several warnings can stand side by side and none blocks the program. The box
    // is returned unshown; the caller brings it up with showInFront.
    box->setWindowModality(Qt::NonModal);
    return box;
}

void AppContext::warn(const QString& text)
{
    // The text is recorded and warned is emitted in both cases; holding delays just the box.
    m_warnings.append(text);
    if (m_holdWarnings)
        m_heldWarnings.append(text);
    else
        showInFront(warningBox(text));
    emit warned(text);
}

void AppContext::show_notice(const QString& text)
{
    message()->show_notice(text);
}

void AppContext::tellSafetyNetWarnings()
{
    for (const QString& warning : list.takeWarnings())
        warn(warning);
}

void AppContext::open_data_file()
{
    if (const auto error = list.open_data_file())
        warn(messages::text(*error));
    // Runs after a failed open as well, so the list's own warnings follow the error and are not
    // left waiting.
    tellSafetyNetWarnings();
}
