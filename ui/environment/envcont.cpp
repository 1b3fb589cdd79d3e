#include "ui/environment/envcont.h"

#include "ui/main/app_context.h"

EnvCont::EnvCont(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Tool), m_app(app)
{
    setObjectName(QStringLiteral("envcont"));
    setWindowTitle(QStringLiteral("Environment File Control"));
}
void EnvCont::initenv() {}
void EnvCont::setLockedMode(bool) {}
bool EnvCont::isLockedMode() const { return false; }
