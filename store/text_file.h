#pragma once

#include <QString>
#include <QStringList>

// Writes `lines` in code page 932, each followed by CR LF, to a temporary file in the same folder
// that replaces `path` only once every byte is written and flushed. On failure the old file is
// untouched, the temporary is gone, and `message` reads `Cannot write <what> "<path>": <reason>`.
bool writeTextFile(const QString& path, const QStringList& lines, const QString& what,
                   QString* message);
