#include "ui/export/bookmark_dialog.h"

#include "store/bookmark_writer.h"
#include "ui/files/file_access.h"
#include "ui/main/app_context.h"
#include "ui/main/main_window.h"
#include "ui/main/twips.h"
#include "ui/main/ui_font.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BookMarkF::BookMarkF(AppContext& app, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_app(app)
{
    setObjectName(QStringLiteral("BookMark_F"));
    setWindowTitle(QStringLiteral("BOOKMARK(NETSCAPE)"));
    // A close from the frame discards the dialog; AppContext then creates it afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsSize(6810, 1080));
    move(twipsToPixels(1275), twipsToPixels(5805));

    auto* label = new QLabel(QStringLiteral("BOOKMARK FILENAME"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(twipsRect(120, 120, 2055, 255));
    label->setFont(labelFont());

    m_text1 = new QLineEdit(QStringLiteral("BookMark.htm"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(2280, 120, 4215, 270));

    auto* generate = new QPushButton(QStringLiteral("GENERATE BOOKMARK FILE"), this);
    generate->setObjectName(QStringLiteral("Command1"));
    generate->setGeometry(twipsRect(120, 600, 2775, 375));
    connect(generate, &QPushButton::clicked, this, &BookMarkF::Command1_Click);

    auto* pick = new QPushButton(QStringLiteral("FILE MENU OPEN"), this);
    pick->setObjectName(QStringLiteral("Command3"));
    pick->setGeometry(twipsRect(3120, 600, 1935, 375));
    connect(pick, &QPushButton::clicked, this, &BookMarkF::Command3_Click);

    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twipsRect(5280, 600, 1335, 375));
    connect(cancel, &QPushButton::clicked, this, &BookMarkF::Command2_Click);
}

void BookMarkF::bookmark()
{
    show();
    raise();
    activateWindow();
}

void BookMarkF::setFileName(const QString& path)
{
    m_text1->setText(path);
}

QString BookMarkF::fileName() const
{
    return m_text1->text();
}

void BookMarkF::Command1_Click()
{
    show();
    const MainWindow* main = m_app.main();
    QString message;
    if (!bookmark::writeFile(fileName(), main ? main->groupTitle() : QString(),
                             m_app.run.data_handle, m_app.run.rec_count, &message)) {
        // The dialog stays up with the name, so the user can correct it and try again.
        m_app.warn(message);
        return;
    }
    hide();
}

void BookMarkF::Command2_Click()
{
    hide();
}

void BookMarkF::Command3_Click()
{
    m_app.fileaccess()->openInPickMode();
}
