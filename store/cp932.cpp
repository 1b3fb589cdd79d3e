#include "store/cp932.h"

namespace {

#include "store/cp932_table.inc"

constexpr char16_t kReplacement = 0xFFFD;
constexpr char kUnmappable = '?';

// Only these bytes may follow a lead byte; any other byte ends the broken character and is read
// on its own, as Windows does.
constexpr bool isTrail(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

constexpr bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

constexpr bool isLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Table value for a UTF-16 unit outside ASCII: 0 when code page 932 has no form for it.
inline unsigned short lookup(char16_t u)
{
    return kEncodeBlocks[(kEncodeIndex[u >> kBlockBits] << kBlockBits) |
                         (u & ((1u << kBlockBits) - 1))];
}

// Walks the text one code point at a time and hands each encoded form (1 or 2 bytes) to `put`,
// which returns false to stop.
template <typename Put> void encodeWith(QStringView text, Put put)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (!put(char(u), 0, 1))
                return;
            continue;
        }
        if (isHighSurrogate(u)) {
            // A pair is one character beyond the BMP: one '?' for both units.
            if (p < end && isLowSurrogate(*p))
                ++p;
            if (!put(kUnmappable, 0, 1))
                return;
            continue;
        }
        const unsigned short v = lookup(u);
        bool more;
        if (v == 0)
            more = put(kUnmappable, 0, 1);
        else if (v < 0x100)
            more = put(char(v), 0, 1);
        else
            more = put(char(v >> 8), char(v & 0xFF), 2);
        if (!more)
            return;
    }
}

} // namespace

namespace cp932 {

QByteArray encode(QStringView text)
{
    // Never more than two bytes per UTF-16 unit.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* const begin = out.data();
    char* w = begin;
    encodeWith(text, [&w](char first, char second, int n) {
        *w++ = first;
        if (n == 2)
            *w++ = second;
        return true;
    });
    out.truncate(w - begin);
    return out;
}

QString decode(QByteArrayView bytes)
{
    // Never more UTF-16 units than bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* w = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p++;
        if (b < 0x80) {
            *w++ = b;
            continue;
        }
        const unsigned char row = kLeadRow[b];
        if (row == 0xFF) {
            *w++ = kSingle[b];
            continue;
        }
        if (p < end && isTrail(*p)) {
            // An undefined pair is one broken character: both bytes become one U+FFFD.
            *w++ = kDouble[row * kTrailCount + (*p - kTrailFirst)];
            ++p;
        } else {
            *w++ = kReplacement;
        }
    }
    out.truncate(w - begin);
    return out;
}

QByteArray encodeField(QStringView text, int width)
{
    if (width <= 0)
        return {};
    QByteArray out(width, ' ');
    char* const begin = out.data();
    char* w = begin;
    char* const end = begin + width;
    encodeWith(text, [&w, end](char first, char second, int n) {
        if (n == 2) {
            // A two-byte character with room for its lead only: the field ends in a space.
            if (end - w < 2)
                return false;
            *w++ = first;
            *w++ = second;
        } else {
            *w++ = first;
        }
        return w < end;
    });
    return out;
}

} // namespace cp932
