#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 932 (Windows Japanese), as Windows itself converts it. Every file the program reads
// or writes goes through these functions.
namespace cp932 {

// A character that code page 932 cannot hold is written as '?' (0x3F); no best-fit substitution.
QByteArray encode(QStringView text);

// Invalid byte sequences decode to U+FFFD; a read never stops on them.
QString decode(QByteArrayView bytes);

// Exactly `width` bytes: the text encoded, cut after the width-th byte, filled with 0x20 bytes.
// A two-byte character is never cut in half: a lead byte that would be the field's last byte is
// written as a space instead.
QByteArray encodeField(QStringView text, int width);

} // namespace cp932
