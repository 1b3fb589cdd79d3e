/*
 * Owns the main window, creates the other windows when they are first asked for, and connects
 * their signals to the code that acts on them. It also gives the user feedback through beeps,
 * warnings and notices, and ends the program. Call start before asking for a dialog: the dialogs
 * take the main window as their parent, and some are connected to it.
 */
#include "ui/main/app_context.h"

#include "commands/data_file_open.h"
#include "commands/messages.h"
#include "ui/environment/envcont.h"
#include "ui/environment/item_editor.h"
#include "ui/export/bookmark_dialog.h"
#include "ui/files/file_access.h"
#include "ui/files/file_entry.h"
#include "ui/files/message_dialog.h"
#include "ui/import/import_dialog.h"
#include "ui/main/del_form.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QMessageBox>

AppContext::AppContext() = default;

// The child dialogs go with the main window. Deleting null does nothing, so this also holds if
// start was never called.
AppContext::~AppContext()
{
    delete m_main;
}

void AppContext::start()
{
    if (m_main)
        return;
    m_main = new MainWindow(*this);
    // Connected before load_sequence, so a request raised while loading is not lost. The delete
    // form is created only when it is first needed.
    connect(m_main, &MainWindow::deleteRequested, this, [this] { del_form()->showRecordMode(); });
    // Uses the pointer and not del_form(), which would create a form merely to hide it.
    connect(m_main, &MainWindow::deleteQuestionClosed, this, [this] {
        if (m_delForm)
            m_delForm->hide();
    });
    m_main->load_sequence();
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

// Works once; later calls return at the flag. The main window is hidden now but deleted later,
// since the call may come from one of its own handlers, and exit only asks the event loop to end.
void AppContext::quit()
{
    if (m_ended)
        return;
    m_ended = true;
    run.data_handle.close();
    // Every dialog is a child of main and closes with it.
    if (m_main) {
        m_main->hide();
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
    // The early return keeps the connection below to one per window. Connecting on each call would
    // make a single environmentSet run present several times.
    if (m_envcont)
        return m_envcont;
    createOnce(m_envcont, *this, m_main.data());
    connect(m_envcont, &EnvCont::environmentSet, m_main,
            qOverload<const commands::SetDataOutcome&>(&MainWindow::present));
    return m_envcont;
}

ItemEditor* AppContext::item()
{
    return createOnce(m_item, *this, m_main.data());
}

// Returns null when the window does not exist, so a caller can look without creating it.
ItemEditor* AppContext::itemIfCreated() const
{
    return m_item;
}

FileAccess* AppContext::fileaccess()
{
    return createOnce(m_fileaccess, *this, m_main.data());
}

FileAccess* AppContext::fileaccessIfCreated() const
{
    return m_fileaccess;
}

FileEntry* AppContext::fileentry()
{
    return createOnce(m_fileentry, *this, m_main.data());
}

BookMarkF* AppContext::bookmark()
{
    return createOnce(m_bookmark, *this, m_main.data());
}

BookMarkF* AppContext::bookmarkIfCreated() const
{
    return m_bookmark;
}

ImportDialog* AppContext::importDialog()
{
    return createOnce(m_import, *this, m_main.data());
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
    connect(m_delForm, &DelForm::recordDeleteConfirmed, m_main, &MainWindow::delete_confirm);
    // The file dialog is looked up when the signal arrives, so one closed and created afresh since
    // then is still reached.
    connect(m_delForm, &DelForm::fileDeleteConfirmed, this, [this] { fileaccess()->delete_ok(); });
    return m_delForm;
}

DelForm* AppContext::delFormIfCreated() const
{
    return m_delForm;
}

MessageDialog* AppContext::message()
{
    return createOnce(m_message, m_main.data());
}

void AppContext::beep()
{
    ++m_beeps;
    QApplication::beep();
    emit beeped();
}

// Returns without waiting for the user, so several warnings can be open together. Each box deletes
// itself on closing, while its text stays in the list.
void AppContext::warn(const QString& text)
{
    m_warnings.append(text);
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("FELDO ZORVAL"), text,
                                QMessageBox::Ok, m_main);
    box->setObjectName(QStringLiteral("warning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    emit warned(text);
}

void AppContext::show_notice(const QString& text)
{
    message()->show_notice(text);
}

void AppContext::open_data_file()
{
    if (const auto error = commands::open_data_file(run))
        warn(messages::text(*error));
}
