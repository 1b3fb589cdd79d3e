#pragma once

#include <QString>

class QAbstractButton;
class QLabel;

// A check box or option button reads "&" as the mark of its access letter. A caption made from
// the user's text (a category name, a group title) shows every "&" as typed.
QString captionFromText(const QString& text);
QString textFromCaption(const QString& caption);

// Sets the caption of `button` to the user's `text`, shown as typed; where the text is wider
// than the button leaves room for, it is shortened with "…" and the tooltip shows it whole. Its
// accessible name is the whole text.
void setUserCaption(QAbstractButton* button, const QString& text);
// The whole text last given to setUserCaption(), or the caption as shown when it was set
// otherwise.
QString userCaption(const QAbstractButton* button);

// Whether `text` fits beside the check mark or option mark of `button` in the button's font.
bool captionFits(const QAbstractButton* button, const QString& text);

// A tooltip that shows `text` as typed, line breaks included, even where it looks like markup.
QString plainToolTip(const QString& text);

// Sets a label's text that holds a name or path; where it is wider than the label, its tooltip
// shows the whole text.
void setLabelText(QLabel* label, const QString& text);
