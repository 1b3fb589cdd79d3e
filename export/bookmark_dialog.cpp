/*
 * Sets up a Qt tool window with a fixed object name and title, holding a reference to AppContext.
 */
#include "export/bookmark_dialog.h"

#include "ui/main/app_context.h"

BookMarkF::BookMarkF(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Tool), m_app(app)
{
    setObjectName(QStringLiteral("BookMark_F"));
    setWindowTitle(QStringLiteral("BOOKMARK(NETSCAPE)"));
}
void BookMarkF::bookmark() {}
void BookMarkF::setFileName(const QString&) {}
