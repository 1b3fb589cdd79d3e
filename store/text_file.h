#pragma once

#include "store/file_identity.h"
#include "store/store_error.h"

#include <QString>
#include <QStringList>
#include <functional>

class LineItemReader;

// Writes `lines` in code page 932, each followed by CR LF, to a new file in the same folder that
// replaces `path` only once every byte is written and flushed (see ReplaceFile; a link is
// followed, a target that is not a regular file is refused). On failure the old file is
// untouched, the new one is gone, and `error` says why (of kind TextNoFileName or
// TextCannotWrite, about `file`).
bool writeTextFile(const QString& path, const QStringList& lines, StoreError::File file,
                   StoreError* error, Links links = Links::Follow);

// Opens `path` and hands it to `read` through the line item reader. A folder, a FIFO or a device,
// a file that cannot be opened and a failed read all come back as false with `error` saying why.
// On success `error` is of kind None, or, when a line was longer than LineItemReader::MaxLineBytes
// and cut there, TextLongLines.
bool readTextFile(const QString& path, StoreError::File file, StoreError* error,
                  const std::function<void(LineItemReader&)>& read);
