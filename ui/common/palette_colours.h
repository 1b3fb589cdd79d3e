#pragma once

#include <QColor>

class QPalette;

// The colours the program sets itself, all derived from the window's palette so that they suit a
// light and a dark desktop alike, and all readable: text and background at least
// ReadableContrast apart.
namespace palette_colours {

// The contrast every colour pair the program sets keeps: WCAG's level for body text. The colours
// are chosen for ContrastAim, to leave room for the edges of anti-aliased letters.
inline constexpr double ReadableContrast = 4.5;
inline constexpr double ContrastAim = 5.0;

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double contrastRatio(const QColor& a, const QColor& b);

// `preferred` where it reads well enough on `background`, else black or white, whichever reads
// better.
QColor readableOn(const QColor& preferred, const QColor& background);

// The background of a box whose value will not be stored as shown: the palette's base tinted
// warm, as far as its text stays readable on it.
QColor warningBase(const QPalette& palette);

// Text of a row that is listed but not in force (a deleted entry, a bookmark that will not be
// written): `text` moved toward `background` as far as it stays readable on it.
QColor dimmedText(const QColor& text, const QColor& background);

} // namespace palette_colours
