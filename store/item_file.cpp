/*
 * Item entry files are read and written as lines in a fixed order, title first; both readers pass
 * a callback through one helper, which turns away an empty path before reading.
 */
#include "store/item_file.h"

#include "store/line_reader.h"
#include "store/text_file.h"

#include <functional>

namespace {

// An item entry file read through `read`; an empty name says that none is named.
bool readItems(const QString& path, StoreError* error,
               const std::function<void(LineItemReader&)>& read)
{
    if (path.isEmpty()) {
        if (error)
            *error = StoreError::about(StoreError::Kind::NoItemFileNamed, path);
        return false;
    }
    return readTextFile(path, StoreError::File::ItemEntry, error, read);
}

} // namespace

bool readItemFile(const QString& path, ItemEntry* entry, StoreError* error)
{
    // Filled apart from the caller's entry, which keeps its old values when the read fails.
    ItemEntry read;
    const bool ok = readItems(path, error, [&](LineItemReader& reader) {
        read.title = reader.next();
        for (QString& name : read.names)
            name = reader.next();
    });
    if (ok && entry)
        *entry = read;
    return ok;
}

bool writeItemFile(const QString& path, const ItemEntry& entry, StoreError* error)
{
    QStringList lines;
    // One title and 24 names; must follow the size of names.
    lines.reserve(25);
    lines << entry.title;
    for (const QString& name : entry.names)
        lines << name;
    return writeTextFile(path, lines, StoreError::File::ItemEntry, error);
}

bool readGroupTitle(const QString& path, QString* title, StoreError* error)
{
    QString read;
    const bool ok = readItems(path, error, [&](LineItemReader& reader) { read = reader.next(); });
    if (ok && title)
        *title = read;
    return ok;
}
