/*
 * Shows user-typed text on buttons and labels, and gives a button's text back whole.
 * setUserCaption() measures the text against the button's present width, shortens it if needed,
 * doubles its ampersands and stores both the whole text and the resulting caption on the button.
 * userCaption() uses the stored text only while the button still shows that caption. Fit is judged
 * at the call, so a later resize changes neither caption nor tooltip.
 */
#include "ui/common/captions.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QVariant>

QString captionFromText(const QString& text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

// A lone ampersand stays: "&Open" comes back as it is, while "A && B" becomes "A & B".
QString textFromCaption(const QString& caption)
{
    return QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

namespace {

// Kept on the button beside the caption it was shown as, so a shortened caption still gives back
// the whole text.
const char* const wholeTextProperty = "zorvalWholeText";
const char* const shownCaptionProperty = "zorvalShownCaption";

// Pixels left for text: a width of 120 with a mark of 16 and spacing of 6 leaves 98.
int captionRoom(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    const QStyle* style = button->style();
    const int mark = style->pixelMetric(
        radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &option, button);
    const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                 : QStyle::PM_CheckBoxLabelSpacing,
                                           &option, button);
    return button->width() - mark - spacing;
}

} // namespace

bool captionFits(const QAbstractButton* button, const QString& text)
{
    return button->fontMetrics().horizontalAdvance(text) <= captionRoom(button);
}

namespace {

// A tooltip that looks like markup would be shown as rich text; the name is shown as typed.
QString plainTip(const QString& text)
{
    return Qt::mightBeRichText(text)
               ? QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped())
               : text;
}

} // namespace

QString plainToolTip(const QString& text)
{
    return plainTip(text);
}

void setLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    const int room = label->contentsRect().width() - 2 * label->margin() - label->indent();
    // The empty tooltip clears one left by an earlier, longer text.
    label->setToolTip(label->fontMetrics().horizontalAdvance(text) > room ? plainTip(text)
                                                                          : QString());
}

void setUserCaption(QAbstractButton* button, const QString& text)
{
    const bool fits = captionFits(button, text);
    const QString shown =
        fits ? text : button->fontMetrics().elidedText(text, Qt::ElideRight, captionRoom(button));
    // Doubling comes after shortening: done before, the cut could split a pair and the width would
    // count both ampersands.
    const QString caption = captionFromText(shown);
    button->setText(caption);
    button->setToolTip(fits ? QString() : plainTip(text));
    // A screen reader says the whole text, never the shortened caption.
    button->setAccessibleName(text);
    button->setProperty(wholeTextProperty, text);
    button->setProperty(shownCaptionProperty, caption);
}

QString userCaption(const QAbstractButton* button)
{
    // After a plain setText() the captions differ, so the outdated stored text is passed over.
    if (button->property(shownCaptionProperty).toString() == button->text() &&
        button->property(wholeTextProperty).isValid())
        return button->property(wholeTextProperty).toString();
    return textFromCaption(button->text());
}
