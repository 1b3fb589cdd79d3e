#include "ui/export/bookmark_dialog.h"

#include "commands/bookmark_export.h"
#include "commands/messages.h"
#include "ui/common/text_box.h"
#include "ui/main/app_context.h"
#include "ui/main/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BookMarkF::BookMarkF(AppContext& app, std::function<QString()> groupTitle, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_app(app), m_groupTitle(std::move(groupTitle))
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

    m_text1 = new TextBox(QStringLiteral("BookMark.htm"), this);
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
    setBoxValue(m_text1, path);
}

QString BookMarkF::fileName() const
{
    return m_text1->text();
}

void BookMarkF::Command1_Click()
{
    show();
    if (const auto error = commands::make_bookmark(fileName(), m_groupTitle(), m_app.run)) {
        // The dialog stays up with the name, so the user can correct it and try again.
        m_app.warn(messages::text(*error));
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
    emit pickRequested();
}
