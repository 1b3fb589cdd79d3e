#include "ui/main/del_form.h"

#include "ui/main/app_context.h"

DelForm::DelForm(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Tool), m_app(app)
{
    setObjectName(QStringLiteral("del_form"));
    setWindowTitle(QStringLiteral("DELETE"));
}
void DelForm::showRecordMode() {}
void DelForm::showFileMode() {}
