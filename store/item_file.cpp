#include "store/item_file.h"

#include "store/line_reader.h"
#include "store/store_text.h"
#include "store/text_file.h"

#include <functional>

namespace {

// An item entry file read through `read`; an empty name says that none is named.
bool readItems(const QString& path, QString* message,
               const std::function<void(LineItemReader&)>& read)
{
    if (path.isEmpty()) {
        if (message)
            *message = StoreText::tr("No item entry file is named for this environment");
        return false;
    }
    return readTextFile(path, StoreText::tr("item entry file"), message, read);
}

} // namespace

bool readItemFile(const QString& path, ItemEntry* entry, QString* message)
{
    ItemEntry read;
    const bool ok = readItems(path, message, [&](LineItemReader& reader) {
        read.title = reader.next();
        for (QString& name : read.names)
            name = reader.next();
    });
    if (ok && entry)
        *entry = read;
    return ok;
}

bool writeItemFile(const QString& path, const ItemEntry& entry, QString* message)
{
    QStringList lines;
    lines.reserve(25);
    lines << entry.title;
    for (const QString& name : entry.names)
        lines << name;
    return writeTextFile(path, lines, StoreText::tr("item entry file"), message);
}

bool readGroupTitle(const QString& path, QString* title, QString* message)
{
    QString read;
    const bool ok = readItems(path, message, [&](LineItemReader& reader) { read = reader.next(); });
    if (ok && title)
        *title = read;
    return ok;
}
