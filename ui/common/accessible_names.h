#pragma once

class QString;
class QWidget;

// Gives `control` the name a screen reader says for it, where no label stands beside it. A combo
// box's text box and its list of choices take the same name.
void setSpokenName(QWidget* control, const QString& name);
