#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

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

// The folded units of the stored character at `bytes` (at most `available` bytes belong to its
// field), and its length in bytes (1 or 2). A lead byte without a valid second byte inside the
// field is one broken character, folded as U+FFFD, as the code page 932 decoder reads it.
Units storedChar(const unsigned char* bytes, int available, int* length);

// The folded units of the single byte b (not a lead byte), or of the pair lead, trail.
Units singleByte(unsigned char b);
Units pair(unsigned char lead, unsigned char trail);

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
