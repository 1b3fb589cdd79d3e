#include "ui/main/ui_font.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

const QString designFamily = QStringLiteral("ＭＳ Ｐゴシック");

// As on the desktop the design was drawn for, a check box or option button has a 13-pixel mark
// and 3 pixels before its caption (the Fusion style takes 14 and 6, which the design's narrow
// controls cannot spare), and a click anywhere on the control sets it.
class ZorvalStyle : public QProxyStyle {
public:
    ZorvalStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        switch (metric) {
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 3;
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 13;
        default:
            break;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override
    {
        if (element == SE_CheckBoxClickRect || element == SE_RadioButtonClickRect)
            return option->rect;
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

} // namespace

void registerFontSubstitutes()
{
    QFont::insertSubstitutions(designFamily,
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
}

QFont labelFont()
{
    QFont font(designFamily);
    font.setPointSizeF(11.25);
    return font;
}

QFont uiFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    font.setPointSizeF(9);
    return font;
}

void setUpUiLook()
{
    registerFontSubstitutes();
    QApplication::setStyle(new ZorvalStyle);
    QApplication::setFont(uiFont());
}
