#pragma once

#include <QString>

class DataFile;

// Removes the file `path` names, taken literally ("*" and "?" are plain characters here). A
// folder, a missing file and the open data file (by identity, whatever the spelling of the path)
// are refused. False with a message naming the file and the reason.
bool deleteNamedFile(const QString& path, const DataFile& open, QString* message);

// Makes sure `path` names a regular file, creating it empty when none exists; an existing file is
// never changed. `created` tells whether this call made it.
bool ensureDataFile(const QString& path, bool* created, QString* message);
