#include "store/cp932.h"

#include <cstdint>
#include <cstring>

namespace {

#include "store/cp932_table.inc"

constexpr bool leadBytesMatchTable()
{
    for (int b = 0; b < 256; ++b) {
        if ((kLeadRow[b] != 0xFF) != cp932::isLeadByte(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}
static_assert(leadBytesMatchTable(), "cp932::isLeadByte must name exactly the table's lead bytes");

constexpr char16_t kReplacement = 0xFFFD;
constexpr unsigned short kUnmappable = '?';

// Only these bytes may follow a lead byte; any other byte ends the broken character and is read
// on its own, as Windows does.
constexpr bool isTrail(unsigned char b)
{
    return cp932::isTrailByte(b);
}

constexpr bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

constexpr bool isLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Most fields are plain ASCII, so runs of 8 are checked and copied at once.
constexpr int kRun = 8;

inline bool asciiBytes(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return (v & 0x8080808080808080ull) == 0;
}

inline bool asciiUnits(const char16_t* p)
{
    std::uint64_t v[2];
    std::memcpy(v, p, sizeof v);
    return ((v[0] | v[1]) & 0xFF80FF80FF80FF80ull) == 0;
}

// Reads one code point at p, moving p past it, and returns its form: below 0x100 a single byte,
// otherwise lead << 8 | trail.
inline unsigned short nextForm(const char16_t*& p, const char16_t* end)
{
    const char16_t u = *p++;
    if (u < 0x80)
        return u;
    if (isHighSurrogate(u)) {
        // A pair is one character beyond the BMP: one '?' for both units.
        if (p < end && isLowSurrogate(*p))
            ++p;
        return kUnmappable;
    }
    // 0 in the table marks a character with no form (U+0000 never gets this far).
    const unsigned short v = kEncodeBlocks[(kEncodeIndex[u >> kBlockBits] << kBlockBits) |
                                           (u & ((1u << kBlockBits) - 1))];
    return v != 0 ? v : kUnmappable;
}

} // namespace

namespace cp932 {

QByteArray encode(QStringView text)
{
    // Never more than two bytes per UTF-16 unit.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* const begin = out.data();
    char* w = begin;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        if (end - p >= kRun && asciiUnits(p)) {
            for (int i = 0; i < kRun; ++i)
                w[i] = char(p[i]);
            p += kRun;
            w += kRun;
            continue;
        }
        const unsigned short v = nextForm(p, end);
        if (v >= 0x100)
            *w++ = char(v >> 8);
        *w++ = char(v & 0xFF);
    }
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
        if (end - p >= kRun && asciiBytes(p)) {
            for (int i = 0; i < kRun; ++i)
                w[i] = p[i];
            p += kRun;
            w += kRun;
            continue;
        }
        const unsigned char b = *p++;
        if (b < 0x80) {
            *w++ = b;
            continue;
        }
        const unsigned char row = kLeadRow[b];
        if (row == 0xFF) {
            *w++ = kSingle[b];
        } else if (p < end && isTrail(*p)) {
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
    char* w = out.data();
    char* const wend = w + width;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end && w < wend) {
        if (end - p >= kRun && wend - w >= kRun && asciiUnits(p)) {
            for (int i = 0; i < kRun; ++i)
                w[i] = char(p[i]);
            p += kRun;
            w += kRun;
            continue;
        }
        const unsigned short v = nextForm(p, end);
        if (v >= 0x100) {
            // A two-byte character with room for its lead only: the field ends in a space.
            if (wend - w < 2)
                break;
            *w++ = char(v >> 8);
        }
        *w++ = char(v & 0xFF);
    }
    return out;
}

} // namespace cp932
