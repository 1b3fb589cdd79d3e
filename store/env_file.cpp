/*
 * Turns the environment slots into a 17-line text file and back. Reading fills a local copy first,
 * so the caller's contents change only once the whole read has succeeded.
 */
#include "store/env_file.h"

#include "store/line_reader.h"
#include "store/text_file.h"

namespace {
const QString slot_line_start = QStringLiteral("Current Environment Data File = ");
constexpr int env_lines = 17;
} // namespace

EnvTable EnvTable::initial()
{
    EnvTable table;
    // Slots count from 1 and the array from 0: k = 3 is padded to env003.zvl and stored at index
    // 2.
    for (int k = 1; k <= 8; ++k)
        table.item_name[k - 1] = QStringLiteral("env%1.zvl").arg(k, 3, 10, QLatin1Char('0'));
    return table;
}

int storedSlotFromLine(const QString& line)
{
    if (line.isEmpty())
        return 0;
    // Only the last character counts, so a line ending in 12 gives 2, and one ending in 9 or a
    // space gives 0.
    const QChar last = line.back();
    if (last >= QLatin1Char('1') && last <= QLatin1Char('8'))
        return last.unicode() - '0';
    return 0;
}

bool readEnvFile(const QString& path, EnvFileContents* contents, StoreError* error)
{
    EnvFileContents read;
    int lines = 0;
    QString first;
    const bool ok =
        readTextFile(path, StoreError::File::Environment, error, [&](LineItemReader& reader) {
            first = reader.next();
            // All 16 names are asked for even when the file is shorter; the line count tells
            // callers which were really there.
            for (QString& name : read.names)
                name = reader.next();
            lines = reader.linesRead();
        });
    if (!ok)
        return false;
    read.lines = qMin(lines, env_lines);
    read.stored_slot = read.lines >= 1 ? storedSlotFromLine(first) : 0;
    if (contents)
        *contents = read;
    return true;
}

bool writeEnvFile(const QString& path, int slot, const EnvTable& table, StoreError* error)
{
    QStringList lines;
    lines.reserve(env_lines);
    lines << slot_line_start + QString::number(slot);
    for (const QString& name : table.item_name)
        lines << name;
    for (const QString& data : table.data_path)
        lines << data;
    return writeTextFile(path, lines, StoreError::File::Environment, error);
}
