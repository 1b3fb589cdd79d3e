#pragma once

#include <QList>

class QAbstractButton;
class QWidget;

// The buttons a dialog's keys press.
struct DialogButtons {
    // Enter presses the first of these that is shown and enabled; none: Enter presses only a
    // button that has the focus.
    QList<QAbstractButton*> enter;
    // Escape presses the first of these that is shown and enabled; none: Escape closes the window
    // as its close box does.
    QList<QAbstractButton*> escape;
};

// Makes `window` answer the keys of a desktop dialog and present itself to assistive technology
// as a dialog. Escape and Enter act only when the control with the focus leaves them alone: an
// open list, a multi-line box, a list or table (whose Enter chooses a row) or a control marked
// with keepEnter() keeps them. Enter on a focused push button presses that button.
void setDialogKeys(QWidget* window, const DialogButtons& buttons);

// Marks a control that acts on Enter itself, so that Enter there never presses the window's
// main button.
void keepEnter(QWidget* control);
