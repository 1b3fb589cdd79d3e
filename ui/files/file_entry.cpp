#include "ui/files/file_entry.h"

#include "commands/data_file_entry.h"
#include "commands/messages.h"
#include "store/env_file.h"
#include "store/item_file.h"
#include "ui/environment/envcont.h"
#include "ui/files/file_access.h"
#include "ui/main/app_context.h"
#include "ui/main/twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

static QString placeholder(int k)
{
    return QStringLiteral("ENV%1 FILE").arg(k, 3, 10, QLatin1Char('0'));
}

FileEntry::FileEntry(AppContext& app, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_app(app)
{
    setObjectName(QStringLiteral("fileentry"));
    setWindowTitle(QStringLiteral("OPEN FILE ENTRY"));
    // Closed from the frame, the dialog is discarded and made afresh at the next OPEN.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsSize(3090, 2745));
    move(twipsToPixels(4140), twipsToPixels(2610));

    auto* frame = new QGroupBox(QStringLiteral("DATA FILE ENTRY"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(twipsRect(120, 120, 1815, 2535));
    for (int k = 1; k <= 8; ++k) {
        auto* option = new QRadioButton(placeholder(k), frame);
        option->setObjectName(QStringLiteral("Option%1").arg(k));
        option->setGeometry(twipsRect(120, 360 + (k - 1) * 240, k == 5 ? 1335 : 1455, 180));
        m_option[k - 1] = option;
    }
    m_option[0]->setChecked(true);

    auto* entry = new QPushButton(QStringLiteral("ENTRY"), this);
    entry->setObjectName(QStringLiteral("Command1"));
    entry->setGeometry(twipsRect(2040, 240, 975, 495));
    connect(entry, &QPushButton::clicked, this, &FileEntry::Command1_Click);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twipsRect(2040, 840, 975, 495));
    connect(cancel, &QPushButton::clicked, this, &FileEntry::Command2_Click);
}

void FileEntry::readCaptions()
{
    const EnvTable table = m_app.envcont()->table();
    for (int k = 1; k <= 8; ++k) {
        QString title;
        const QString& name = table.item_name[k - 1];
        const bool read = !name.isEmpty() && readGroupTitle(name, &title, nullptr);
        m_option[k - 1]->setText(read ? title : placeholder(k));
    }
}

void FileEntry::showModeless()
{
    show();
    raise();
    activateWindow();
}

int FileEntry::selectedSlot() const
{
    for (int k = 1; k <= 8; ++k)
        if (m_option[k - 1]->isChecked())
            return k;
    return 1;
}

// ENTRY: slot K's data file := the joined path; env.dat records it with K current; the data file
// is made if missing. Checked in that order backwards, so a failure changes nothing.
void FileEntry::Command1_Click()
{
    FileAccess* access = m_app.fileaccessIfCreated();
    // A file access dialog closed from its frame meanwhile (or emptied) names no file.
    if (!access || access->fileName().isEmpty()) {
        m_app.show_notice(QStringLiteral("              No Filename"));
        return;
    }
    const QString path = access->joinedPath();
    const int k = selectedSlot();

    EnvCont* envcont = m_app.envcont();
    EnvTable table = envcont->table();
    if (const auto error = commands::entry(table, k, path, m_app.run.data_handle)) {
        m_app.warn(messages::text(*error));
        return;
    }
    envcont->setTable(table);

    hide();
    access->hide();
    envcont->setLockedMode(true);
    envcont->show();
    envcont->raise();
}

void FileEntry::Command2_Click()
{
    hide();
    m_app.envcont()->hide();
}

void FileEntry::closeEvent(QCloseEvent* event)
{
    m_app.envcont()->setLockedMode(false);
    event->accept();
}
