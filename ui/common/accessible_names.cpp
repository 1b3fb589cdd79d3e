/*
 * Names a control for screen readers and repeats the name on a combo box's inner widgets;
 * lineEdit() is null unless editable.
 */
#include "ui/common/accessible_names.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

void setSpokenName(QWidget* control, const QString& name)
{
    control->setAccessibleName(name);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name);
        combo->view()->setAccessibleName(name);
    }
}
