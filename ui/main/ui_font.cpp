#include "ui/main/ui_font.h"

#include <QStringList>

namespace {
const QString designFamily = QStringLiteral("ＭＳ Ｐゴシック");
}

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
