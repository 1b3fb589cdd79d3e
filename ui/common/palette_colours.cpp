#include "ui/common/palette_colours.h"

#include <QPalette>
#include <cmath>

namespace palette_colours {

namespace {

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

QColor mix(const QColor& from, const QColor& to, double t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()));
}

// The furthest step from `from` toward `to`, of at most `most`, at which `keep` still reads on
// the mixed colour (or the mixed colour on `keep`) at ContrastAim; `from` itself when none does.
QColor furthestReadable(const QColor& from, const QColor& to, double most, const QColor& keep)
{
    constexpr int Steps = 20;
    for (int i = Steps; i > 0; --i) {
        const QColor c = mix(from, to, most * i / Steps);
        if (contrastRatio(c, keep) >= ContrastAim)
            return c;
    }
    return from;
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& preferred, const QColor& background)
{
    if (contrastRatio(preferred, background) >= ContrastAim)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QColor warningBase(const QPalette& palette)
{
    // Orange, a third of the way from the base: a light cream on a light desktop, a dark amber on
    // a dark one.
    const QColor orange(0xFF, 0x8C, 0x00);
    return furthestReadable(palette.color(QPalette::Base), orange, 0.35,
                            palette.color(QPalette::Text));
}

QColor dimmedText(const QColor& text, const QColor& background)
{
    return furthestReadable(readableOn(text, background), background, 0.5, background);
}

} // namespace palette_colours
