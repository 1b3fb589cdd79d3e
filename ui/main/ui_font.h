#pragma once

#include <QFont>

// The design's label font. The family keeps its name and is mapped to IPAPGothic, which renders
// the Japanese texts here; see registerFontSubstitutes().
QFont labelFont();
void registerFontSubstitutes();
