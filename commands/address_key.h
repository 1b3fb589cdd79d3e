#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Two stored addresses name the same site when their keys are equal: the address without its
// trailing spaces and one trailing "/", with the scheme and the host in lower case. Works on the
// stored code page 932 bytes; the scheme and host are ASCII in any address a browser takes, and
// only ASCII letters are lowered, so a second byte of a two-byte character is never changed.
QByteArray addressKey(QByteArrayView stored);

// The same key written to `out` (room for stored.size() bytes), without an allocation; returns
// its length.
qsizetype addressKeyInto(QByteArrayView stored, char* out);
