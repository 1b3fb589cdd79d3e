#pragma once

#include <QFont>

// The design's label font ("ＭＳ Ｐゴシック" 11.25 pt), used only where the design names it. The
// family keeps its name and is mapped to IPAPGothic, which renders the Japanese texts here; see
// registerFontSubstitutes().
QFont labelFont();
void registerFontSubstitutes();

// The font of every other control: the 9 pt UI gothic of a Japanese desktop, whose widths the
// design's fixed control sizes were drawn for.
QFont uiFont();

// Sets the program's look once for the application, before its first window: the font
// substitutes, uiFont() and the style.
void setUpUiLook();
