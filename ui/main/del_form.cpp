#include "ui/main/del_form.h"

#include "ui/common/dialog_keys.h"
#include "ui/main/twips.h"
#include "ui/main/ui_font.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

// Qt::Tool keeps it out of the task bar; the hints leave a caption and a close box only.
DelForm::DelForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("del_form"));
    setWindowTitle(tr("DELETE"));
    setFixedSize(twipsSize(3720, 1170));
    move(twipsToPixels(1305), twipsToPixels(5775));

    auto* label = new QLabel(tr("Do you want to DELETE ?"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(twipsRect(600, 120, 2655, 255));
    label->setFont(labelFont());

    auto addButton = [this](const char* name, const QString& caption, QRect geometry,
                            void (DelForm::*handler)()) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(geometry);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    // OK and DELETE OK!. share one place; the mode decides which of them is there.
    m_ok =
        addButton("Command1", tr("OK"), twipsRect(120, 600, 1695, 495), &DelForm::Command1_Click);
    m_deleteOk = addButton("Command3", tr("DELETE OK!."), twipsRect(120, 600, 1695, 495),
                           &DelForm::Command3_Click);
    m_cancel = addButton("Command2", tr("CANCEL"), twipsRect(2040, 600, 1455, 495),
                         &DelForm::Command2_Click);
    m_deleteOk->hide();
    setTabOrder(m_ok, m_deleteOk);
    setTabOrder(m_deleteOk, m_cancel);
    setDialogKeys(this, {{m_ok, m_deleteOk}, {m_cancel}});
}

void DelForm::showRecordMode()
{
    m_deleteOk->hide();
    m_ok->show();
    showWithConfirm(m_ok);
}

void DelForm::showFileMode()
{
    m_ok->hide();
    m_deleteOk->show();
    showWithConfirm(m_deleteOk);
}

bool DelForm::isFileMode() const
{
    return !m_deleteOk->isHidden();
}

void DelForm::showWithConfirm(QPushButton* confirm)
{
    show();
    raise();
    activateWindow();
    confirm->setFocus();
}

void DelForm::Command1_Click()
{
    emit recordDeleteConfirmed();
}

void DelForm::Command2_Click()
{
    hide();
}

void DelForm::Command3_Click()
{
    emit fileDeleteConfirmed();
}

void DelForm::closeEvent(QCloseEvent* event)
{
    // The close box is CANCEL: the dialog is only hidden and keeps its mode until the next opener
    // sets one.
    event->ignore();
    hide();
}
