#include "store/site_record.h"

#include "store/cp932.h"

#include <cstring>

QString SiteRecord::fitField(const QString& text, int width)
{
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), QLatin1Char(' '));
}

bool is_deleted(const SiteRecord& record)
{
    return record.flags == deleted_marker;
}

namespace slot {

QByteArray encode(const SiteRecord& record)
{
    QByteArray bytes;
    bytes.reserve(Size);
    bytes += cp932::encodeField(record.flags, SiteRecord::FlagsWidth);
    bytes += cp932::encodeField(record.address, SiteRecord::TextWidth);
    bytes += cp932::encodeField(record.hp_name, SiteRecord::TextWidth);
    bytes += cp932::encodeField(record.comment, SiteRecord::TextWidth);
    return bytes;
}

SiteRecord decode(const char* bytes, qsizetype size)
{
    // A short last slot: the bytes the file lacks read as spaces.
    char full[Size];
    std::memset(full, ' ', Size);
    if (size > 0)
        std::memcpy(full, bytes, size_t(qMin<qsizetype>(size, Size)));

    // The decoded bytes are kept as they are: a field with two-byte characters holds fewer than
    // its width in characters, followed by the spaces its bytes left room for.
    SiteRecord record;
    record.flags = cp932::decode(QByteArrayView(full + FlagsOffset, SiteRecord::FlagsWidth));
    record.address = cp932::decode(QByteArrayView(full + AddressOffset, SiteRecord::TextWidth));
    record.hp_name = cp932::decode(QByteArrayView(full + NameOffset, SiteRecord::TextWidth));
    record.comment = cp932::decode(QByteArrayView(full + CommentOffset, SiteRecord::TextWidth));
    return record;
}

bool bytesDeleted(const char* bytes, qsizetype size)
{
    // Missing flag bytes of a short slot are spaces, never '?'.
    if (size < SiteRecord::FlagsWidth)
        return false;
    for (int i = 0; i < SiteRecord::FlagsWidth; ++i) {
        if (bytes[FlagsOffset + i] != '?')
            return false;
    }
    return true;
}

} // namespace slot
