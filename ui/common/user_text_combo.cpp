/*
 * Draws the closed box with its own shortened label and keeps the tooltip in step with it. A new
 * choice or a new size leads to updateTip(), which compares the whole text with the same
 * shownText() that paintEvent() draws, so tip and label agree.
 */
#include "ui/common/user_text_combo.h"

#include "ui/common/captions.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

UserTextCombo::UserTextCombo(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &UserTextCombo::updateTip);
}

int UserTextCombo::textRoom() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the label one pixel in from either side of the field.
    return field.width() - 2;
}

QString UserTextCombo::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRoom());
}

void UserTextCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the label gets the shortened text; currentText() keeps the whole.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void UserTextCombo::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    updateTip();
}

void UserTextCombo::updateTip()
{
    // An empty tip removes the one a longer choice left.
    setToolTip(shownText() == currentText() ? QString() : plainToolTip(currentText()));
}
