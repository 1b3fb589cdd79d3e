#pragma once

#include <QRect>
#include <QSize>

// The design measures in twips; at 96 dpi a logical pixel is 15 twips, and Qt scales logical
// pixels for high-density screens.
constexpr int twipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

inline QSize twipsSize(int width, int height)
{
    return QSize(twipsToPixels(width), twipsToPixels(height));
}
