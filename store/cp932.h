#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 932 (Windows Japanese), as Windows itself converts it. Every file the program reads
// or writes goes through these functions.
namespace cp932 {

// A byte that starts a two-byte character when a valid second byte follows it (0x81-0x9F and
// 0xE0-0xFC). Every such byte is also a valid second byte, which is what lets a search tell a
// character's start from a run of these bytes counted back to the field's start.
constexpr bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// The bytes that may follow a lead byte in one character.
constexpr bool isTrailByte(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// A character that code page 932 cannot hold is written as '?' (0x3F); no best-fit substitution.
QByteArray encode(QStringView text);

// Invalid byte sequences decode to U+FFFD; a read never stops on them.
QString decode(QByteArrayView bytes);

// Exactly `width` bytes: the text encoded, cut after the width-th byte, filled with 0x20 bytes.
// A two-byte character is never cut in half: a lead byte that would be the field's last byte is
// written as a space instead.
QByteArray encodeField(QStringView text, int width);

} // namespace cp932
