#include "commands/address_key.h"

#include <cstring>

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

qsizetype addressKeyInto(QByteArrayView stored, char* out)
{
    qsizetype end = stored.size();
    while (end > 0 && stored[end - 1] == ' ')
        --end;
    if (end > 0 && stored[end - 1] == '/')
        --end;
    if (end > 0)
        std::memcpy(out, stored.data(), size_t(end));
    const QByteArrayView key(out, end);

    // The scheme runs to "://"; the host from there to the next "/", "?" or "#". An address with
    // no scheme (typed as "example.com/a") has its host first.
    qsizetype hostStart = 0;
    const qsizetype sep = key.indexOf("://");
    if (sep > 0) {
        for (qsizetype i = 0; i < sep; ++i)
            out[i] = lowerAscii(out[i]);
        hostStart = sep + 3;
    }
    for (qsizetype i = hostStart; i < end; ++i) {
        const char c = out[i];
        if (c == '/' || c == '?' || c == '#')
            break;
        // A byte of 0x80 or more starts a two-byte character: the host ends before anything
        // that is not ASCII, so no trail byte is ever lowered.
        if (static_cast<unsigned char>(c) >= 0x80)
            break;
        out[i] = lowerAscii(c);
    }
    return end;
}

QByteArray addressKey(QByteArrayView stored)
{
    QByteArray key(stored.size(), Qt::Uninitialized);
    key.truncate(addressKeyInto(stored, key.data()));
    return key;
}
