#pragma once

#include <QByteArray>
#include <QString>

// One site entry. Every field always holds exactly its width in characters: a longer text is cut,
// a shorter one is filled with spaces on the right, and trailing spaces are part of the value.
struct SiteRecord {
    static constexpr int FlagsWidth = 24;
    static constexpr int TextWidth = 120;

    QString flags = QString(FlagsWidth, QLatin1Char(' '));
    QString address = QString(TextWidth, QLatin1Char(' '));
    QString hp_name = QString(TextWidth, QLatin1Char(' '));
    QString comment = QString(TextWidth, QLatin1Char(' '));

    void setFlags(const QString& text) { flags = fitField(text, FlagsWidth); }
    void setAddress(const QString& text) { address = fitField(text, TextWidth); }
    void setHpName(const QString& text) { hp_name = fitField(text, TextWidth); }
    void setComment(const QString& text) { comment = fitField(text, TextWidth); }

    static QString fitField(const QString& text, int width);
};

inline const QString deleted_marker = QStringLiteral("????????????????????????");
inline const QString blank_flags = QStringLiteral("........................");

bool is_deleted(const SiteRecord& record);

// The stored form: 384 bytes, flags at 0 (24 bytes), address at 24, hp_name at 144 and comment at
// 264 (120 bytes each), code page 932, no header or terminator.
namespace slot {
constexpr int Size = 384;
constexpr int FlagsOffset = 0;
constexpr int AddressOffset = 24;
constexpr int NameOffset = 144;
constexpr int CommentOffset = 264;

QByteArray encode(const SiteRecord& record);
// `size` may be less than Size (the short last slot of a file of odd length): the missing bytes
// read as spaces.
SiteRecord decode(const char* bytes, qsizetype size);
// True when the 24 flag bytes of a stored slot are all '?': the deleted test without a decode.
bool bytesDeleted(const char* bytes, qsizetype size);
} // namespace slot
