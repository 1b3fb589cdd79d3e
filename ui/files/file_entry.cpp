#include "ui/files/file_entry.h"

#include "ui/main/app_context.h"

FileEntry::FileEntry(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Tool), m_app(app)
{
    setObjectName(QStringLiteral("fileentry"));
    setWindowTitle(QStringLiteral("OPEN FILE ENTRY"));
}

