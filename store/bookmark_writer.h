#pragma once

#include "store/store_error.h"

#include <QString>
#include <array>

class DataFile;
class QIODevice;

// The bookmark file: NETSCAPE bookmark HTML in code page 932, every line ended by CR LF. After the
// DOCTYPE line comes a charset declaration, without which browsers read the file as UTF-8 and
// lose every Japanese character. Slots 1 .. recCount each give one link, deleted slots included;
// from their address and name every ASCII space is dropped and & < > " become &amp; &lt; &gt;
// &quot;, as they do in the group title, so a browser imports exactly what was typed.
namespace bookmark {

// Choices for tools that read the file differently; all off gives the file above, byte for byte.
struct Options {
    // UTF-8 throughout, with a charset line that says so, for tools that read only UTF-8.
    bool utf8 = false;
    // Deleted slots give no line.
    bool leaveOutDeleted = false;
    // The entries with no category first, then one folder (<DT><H3>name</H3> and a nested
    // <DL><p>) per category that has entries, in category order, named from `categoryNames`;
    // an entry with several categories stands in each of their folders.
    bool groupByCategory = false;
    std::array<QString, 24> categoryNames;

    bool isDefault() const { return !utf8 && !leaveOutDeleted && !groupByCategory; }
};

// Writes the whole file to `out`, reading the slots in blocks and writing through a buffer, so
// neither the list nor the output is ever held whole. On failure `error` is of kind
// BookmarkCannotWrite and its `why` gives the reason: the device's error, or the data file's read
// failure.
bool write(QIODevice* out, const QString& groupTitle, const DataFile& data, int recCount,
           StoreError* error);
// `entries`, when given, counts the entries written (an entry in several category folders once).
bool write(QIODevice* out, const QString& groupTitle, const DataFile& data, int recCount,
           const Options& options, StoreError* error, qsizetype* entries = nullptr);

// Writes the file at `path` (relative to the working folder) through a new file in the same
// folder that replaces the old file only once every byte is on the disk (see ReplaceFile: a link
// is followed, a device or FIFO is refused); on failure an existing file stays as it was, no
// partial file is left, and `error` is of kind BookmarkCannotWrite about `path` (or
// BookmarkNoFileName).
bool writeFile(const QString& path, const QString& groupTitle, const DataFile& data, int recCount,
               StoreError* error);
bool writeFile(const QString& path, const QString& groupTitle, const DataFile& data, int recCount,
               const Options& options, StoreError* error, qsizetype* entries = nullptr);

} // namespace bookmark
