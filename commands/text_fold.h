#pragma once

#include "store/cp932.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

// The one folding rule of FIND: text is compared after compatibility decomposition (NFKD, so
// full-width and half-width forms meet), ASCII letters in lower case and, as an option, katakana
// as hiragana. A stored field is folded character by character from a table built once over every
// code page 932 character, so a search folds only the bytes it looks at, without decoding a field.
namespace fold {

// One stored character's folded UTF-16 units (never more than 15; empty for none).
struct Units {
    const char16_t* data = nullptr;
    int size = 0;
};

// The folded units of every stored character, built once (on first use, from any thread).
class Table {
public:
    // The folded units of the stored character at `bytes` (at most `available` bytes belong to
    // its field), and its length in bytes (1 or 2). A lead byte without a valid second byte
    // inside the field is one broken character, folded as U+FFFD, as the code page 932 decoder
    // reads it.
    Units storedChar(const unsigned char* bytes, int available, int* length) const
    {
        const unsigned char b = bytes[0];
        if (cp932::isLeadByte(b) && available >= 2 && cp932::isTrailByte(bytes[1])) {
            *length = 2;
            return pair(b, bytes[1]);
        }
        *length = 1;
        return single(b);
    }
    // The folded units of the single byte b, or of the pair lead, trail (a lead and a second byte).
    Units single(unsigned char b) const { return units(m_single[b]); }
    Units pair(unsigned char lead, unsigned char trail) const
    {
        return units(
            m_pairs[std::size_t(leadIndex(lead)) * TrailCount + std::size_t(trail - TrailFirst)]);
    }

    Table();

private:
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    static constexpr int TrailFirst = 0x40;
    static constexpr int TrailCount = 0xFC - TrailFirst + 1;
    static constexpr int LeadCount = 60;
    static constexpr int leadIndex(unsigned char lead)
    {
        return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    }
    Entry add(QStringView decoded);
    Units units(Entry e) const { return {m_pool.data() + e.offset, int(e.size)}; }

    std::vector<char16_t> m_pool;
    std::vector<Entry> m_single;
    std::vector<Entry> m_pairs;
};

const Table& table();

inline char16_t kana(char16_t u)
{
    // Katakana ァ (U+30A1) .. ヶ (U+30F6) to hiragana ぁ .. ゖ.
    return u >= 0x30A1 && u <= 0x30F6 ? char16_t(u - 0x60) : u;
}

// A mark that joins the character before it (a voiced or semi-voiced sound mark, or any other
// combining mark a decomposition leaves): no match ends right before one, so "か" does not find
// "が", as it would not in the composed text.
inline bool isCombining(char16_t u)
{
    return (u >= 0x0300 && u <= 0x036F) || u == 0x3099 || u == 0x309A;
}

// A typed query folded the same way.
QString query(QStringView text, bool kanaAsOne);

} // namespace fold
