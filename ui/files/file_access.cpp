#include "ui/files/file_access.h"

#include "ui/main/app_context.h"

FileAccess::FileAccess(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Tool), m_app(app)
{
    setObjectName(QStringLiteral("fileaccess"));
    setWindowTitle(QStringLiteral("FILE ACCESS"));
}
void FileAccess::openInOpenMode() {}
void FileAccess::openInDeleteMode() {}
void FileAccess::openInPickMode() {}
void FileAccess::delete_ok() {}
