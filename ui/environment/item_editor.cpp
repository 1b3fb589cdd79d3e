#include "ui/environment/item_editor.h"

#include "ui/main/app_context.h"

ItemEditor::ItemEditor(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Tool), m_app(app)
{
    setObjectName(QStringLiteral("item"));
    setWindowTitle(QStringLiteral("ITEM CHANGE"));
}
void ItemEditor::item_change() {}
