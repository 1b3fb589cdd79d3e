#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Whether a text typed into a box is stored as shown: code page 932 has no form for some
// characters (they are written as "?"), and a fixed field keeps only its first bytes. The
// commands write what they always wrote; this only tells the user beforehand.
namespace storability {

struct Result {
    // Bytes of the text in code page 932, trailing spaces left out: they are a field's fill.
    qsizetype bytes = 0;
    // The field's width in bytes; 0 for a line of a text file, which has no limit.
    int width = 0;
    // Each character that code page 932 cannot hold, once, in the order they first appear.
    QStringList lost;

    bool tooLong() const { return width > 0 && bytes > width; }
    bool fine() const { return !tooLong() && lost.isEmpty(); }
};

// The sentences that tell the result are messages::storageNote().
Result check(QStringView text, int width);

} // namespace storability
