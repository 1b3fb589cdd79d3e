#include "ui/files/file_entry.h"

#include "commands/environment_table.h"
#include "ui/common/captions.h"
#include "ui/common/dialog_keys.h"
#include "ui/main/twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

FileEntry::FileEntry(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fileentry"));
    setWindowTitle(tr("OPEN FILE ENTRY"));
    // Closed from the frame, the dialog is discarded and made afresh at the next OPEN.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsSize(3090, 2745));
    move(twipsToPixels(4140), twipsToPixels(2610));

    auto* frame = new QGroupBox(tr("DATA FILE ENTRY"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(twipsRect(120, 120, 1815, 2535));
    for (int k = 1; k <= 8; ++k) {
        auto* option = new QRadioButton(commands::placeholder_caption(k), frame);
        option->setObjectName(QStringLiteral("Option%1").arg(k));
        // Option5 as wide as the others (the design makes it 1335 twips), so "ENV005 FILE" fits;
        // 240 twips high rather than 180, so the mark and the caption are not cut at the bottom.
        option->setGeometry(twipsRect(120, 360 + (k - 1) * 240, 1455, 240));
        m_option[k - 1] = option;
    }
    m_option[0]->setChecked(true);

    auto* entry = new QPushButton(tr("ENTRY"), this);
    entry->setObjectName(QStringLiteral("Command1"));
    entry->setGeometry(twipsRect(2040, 240, 975, 495));
    connect(entry, &QPushButton::clicked, this, &FileEntry::Command1_Click);
    auto* cancel = new QPushButton(tr("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twipsRect(2040, 840, 975, 495));
    connect(cancel, &QPushButton::clicked, this, &FileEntry::Command2_Click);
    setDialogKeys(this, {{entry}, {cancel}});
}

void FileEntry::setCaptions(const std::array<QString, 8>& captions)
{
    for (int k = 1; k <= 8; ++k)
        setUserCaption(m_option[k - 1], captions[size_t(k - 1)]);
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
// is made if missing (commands::entry, run where the dialogs are wired).
void FileEntry::Command1_Click()
{
    emit entryRequested(selectedSlot());
}

void FileEntry::Command2_Click()
{
    hide();
    emit cancelled();
}

void FileEntry::closeEvent(QCloseEvent* event)
{
    emit closedFromFrame();
    event->accept();
}
