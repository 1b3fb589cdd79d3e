#include "ui/common/dialog_keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr char DialogProperty[] = "zorvalDialog";
constexpr char KeepEnterProperty[] = "zorvalKeepsEnter";

// A top-level QWidget is presented as a plain "filler" pane; our dialogs are dialogs.
QAccessibleInterface* dialogRole(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || !widget->property(DialogProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Dialog);
}

QAbstractButton* firstUsable(const QList<QAbstractButton*>& buttons)
{
    for (QAbstractButton* button : buttons)
        if (button && button->isVisibleTo(button->window()) && button->isEnabled())
            return button;
    return nullptr;
}

// Whether the focused control, or a control it belongs to, uses Enter for itself.
bool keepsEnter(QWidget* focus, const QWidget* window)
{
    for (QWidget* w = focus; w && w != window; w = w->parentWidget()) {
        if (w->property(KeepEnterProperty).toBool() || qobject_cast<QAbstractItemView*>(w) ||
            qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return true;
    }
    return false;
}

class DialogKeys : public QObject {
public:
    DialogKeys(QWidget* window, DialogButtons buttons)
        : QObject(window), m_window(window), m_buttons(std::move(buttons))
    {
    }

    // Key events reach the window only when the control with the focus has not used them.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched != m_window)
            return false;
        if (key->key() == Qt::Key_Escape) {
            if (QAbstractButton* button = firstUsable(m_buttons.escape))
                button->click();
            else
                m_window->close();
            return true;
        }
        if (!enter)
            return false;
        // The control that had the key may have acted on it and moved the focus on to a button:
        // only a focus still on a plain control lets Enter through.
        QWidget* focus = m_window->focusWidget();
        if (focus && (qobject_cast<QPushButton*>(focus) || keepsEnter(focus, m_window)))
            return false;
        if (QAbstractButton* button = firstUsable(m_buttons.enter)) {
            button->click();
            return true;
        }
        return false;
    }

private:
    QWidget* m_window;
    DialogButtons m_buttons;
};

// Enter on a push button of a dialog presses it, as Space does, whatever the button's own
// default and whenever the button was made. One filter for the whole program.
class ButtonEnter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->window()->property(DialogProperty).toBool())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
            (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            return false;
        if (button->isEnabled())
            button->click();
        return true;
    }
};

} // namespace

void setDialogKeys(QWidget* window, const DialogButtons& buttons)
{
    static const bool installed = [] {
        QAccessible::installFactory(dialogRole);
        return true;
    }();
    Q_UNUSED(installed);
    static QPointer<ButtonEnter> buttonEnter;
    if (!buttonEnter) {
        buttonEnter = new ButtonEnter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(buttonEnter);
    }
    window->setProperty(DialogProperty, true);
    window->installEventFilter(new DialogKeys(window, buttons));
}

void keepEnter(QWidget* control)
{
    control->setProperty(KeepEnterProperty, true);
}
