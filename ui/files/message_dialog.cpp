/*
 * Shows a short text in a small fixed-size window that is built once and then hidden and shown
 * again. Showing a notice does not wait for an answer, and both buttons and the frame's close end
 * in the same hide, so the caller cannot tell which was used.
 */
#include "ui/files/message_dialog.h"

#include "ui/common/dialog_keys.h"
#include "ui/main/twips.h"
#include "ui/main/ui_font.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

MessageDialog::MessageDialog(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Message"));
    setWindowTitle(tr("MESSAGE"));
    setFixedSize(twipsSize(3705, 1185));
    // As a window of its own it is placed in screen coordinates, not relative to its parent.
    move(twipsToPixels(3585), twipsToPixels(5760));

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(twipsRect(240, 120, 3255, 255));
    m_label->setFont(labelFont());

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twipsRect(120, 600, 1575, 495));
    connect(ok, &QPushButton::clicked, this, &MessageDialog::Command1_Click);

    auto* cancel = new QPushButton(tr("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twipsRect(1920, 600, 1575, 495));
    connect(cancel, &QPushButton::clicked, this, &MessageDialog::Command2_Click);
    setDialogKeys(this, {{ok}, {cancel}});
}

void MessageDialog::show_notice(const QString& text)
{
    // A notice still on display is replaced by the new one; raising and activating bring the
    // window forward when it was already visible.
    m_label->setText(text);
    show();
    raise();
    activateWindow();
}

QString MessageDialog::text() const
{
    // Still gives the last notice after the dialog is hidden.
    return m_label->text();
}

void MessageDialog::Command1_Click()
{
    hide();
}

void MessageDialog::Command2_Click()
{
    hide();
}

void MessageDialog::closeEvent(QCloseEvent* event)
{
    // Closing from the frame only hides it, like its buttons.
    event->ignore();
    hide();
}
