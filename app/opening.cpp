/*
 * Shows the splash window and lets its two buttons start the program or end it. START, CANCEL and
 * the frame's close box all lead to closeEvent, which tells them apart by m_started alone.
 */
#include "app/opening.h"

#include "app/app_context.h"
#include "app/splash_picture.h"
#include "ui/common/dialog_keys.h"
#include "ui/main/twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>

Opening::Opening(AppContext& app) : m_app(app)
{
    setObjectName(QStringLiteral("Opening"));
    setWindowTitle(QStringLiteral("Feldo Zorval    Ver1.21"));
    setFixedSize(twipsSize(4095, 3000));
    move(twipsToPixels(2400), twipsToPixels(3840));
    // Qt deletes the window once its close is accepted, so it has to be made with new, as main
    // does.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* start = new QPushButton(tr("START"), this);
    start->setObjectName(QStringLiteral("Command1"));
    start->setGeometry(twipsRect(360, 2280, 1455, 495));
    connect(start, &QPushButton::clicked, this, &Opening::Command1_Click);

    auto* cancel = new QPushButton(tr("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twipsRect(2280, 2280, 1455, 495));
    connect(cancel, &QPushButton::clicked, this, &Opening::Command2_Click);
    setDialogKeys(this, {{start}, {cancel}});
}

void Opening::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, splashPicture(size()));
}

void Opening::Command1_Click()
{
    // Set before close(), which runs closeEvent before it returns: with the flag still false
    // there, START would quit the program.
    m_started = true;
    m_app.start();
    close();
}

void Opening::Command2_Click()
{
    close();
}

void Opening::closeEvent(QCloseEvent* event)
{
    event->accept();
    // CANCEL, or the frame's close box: no other window exists yet, so the program ends.
    if (!m_started)
        m_app.quit();
}
