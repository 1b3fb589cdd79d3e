#include "ui/common/captions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

QString captionFromText(const QString& text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

QString textFromCaption(const QString& caption)
{
    return QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

bool captionFits(const QAbstractButton* button, const QString& text)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(QPoint(0, 0), button->size());
    option.text = captionFromText(text);
    const QStyle::SubElement contents = qobject_cast<const QRadioButton*>(button)
                                            ? QStyle::SE_RadioButtonContents
                                            : QStyle::SE_CheckBoxContents;
    const QRect room = button->style()->subElementRect(contents, &option, button);
    return button->fontMetrics().horizontalAdvance(text) <= room.width();
}

void setUserCaption(QAbstractButton* button, const QString& text)
{
    button->setText(captionFromText(text));
    // A tooltip that looks like markup would be shown as rich text; the name is shown as typed.
    QString tip;
    if (!captionFits(button, text))
        tip = Qt::mightBeRichText(text)
                  ? QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped())
                  : text;
    button->setToolTip(tip);
}
