#include "store/item_file.h"

#include "store/line_reader.h"
#include "store/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

// Opens the item entry file and hands it to `read`; every failure comes back as one message.
bool readItems(const QString& path, QString* message,
               const std::function<void(LineItemReader&)>& read)
{
    const auto fail = [&](const QString& reason) {
        if (message)
            *message = QStringLiteral("Cannot read item entry file \"%1\": %2").arg(path, reason);
        return false;
    };
    if (path.isEmpty()) {
        if (message)
            *message = QStringLiteral("No item entry file is named for this environment");
        return false;
    }
    const QFileInfo info(path);
    if (info.isDir())
        return fail(QStringLiteral("Is a directory"));
    // A FIFO would block the read for ever and a device such as /dev/zero never ends.
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("Not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    LineItemReader reader(&file);
    read(reader);
    if (!reader.ok())
        return fail(file.errorString());
    return true;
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
    return writeTextFile(path, lines, QStringLiteral("item entry file"), message);
}

bool readGroupTitle(const QString& path, QString* title, QString* message)
{
    QString read;
    const bool ok = readItems(path, message, [&](LineItemReader& reader) { read = reader.next(); });
    if (ok && title)
        *title = read;
    return ok;
}
