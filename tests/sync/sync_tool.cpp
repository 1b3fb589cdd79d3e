// The program's side of the two-machine test: edits a copy of a list through the program's own
// journaled writes, and merges a sync tool's conflict copy into it as Enter in MERGE does.
//   sync_tool seed FILE SLOTS      a list of SLOTS entries, written plainly (the shared start),
//                                  and env001.zvl beside it with categories 10 and 11 empty
//   sync_tool edit FILE SIDE       SIDE's changes (a or b), each slot write journaled; env001.zvl
//                                  names category 3 and one empty category anew
//   sync_tool merge FILE           the first conflict copy beside FILE merged, every conflict
//                                  kept both, and env001.zvl's first conflict copy merged as
//                                  Enter does it; prints what was merged and the conflicts' slots

#include "commands/line_merge.h"
#include "commands/merge.h"
#include "commands/messages.h"
#include "commands/slot_write.h"
#include "store/item_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

QByteArray entry(const QByteArray& flags, const QByteArray& tag)
{
    QByteArray bytes(384, ' ');
    bytes.replace(0, 24, flags);
    const QByteArray address = "http://" + tag + ".example/";
    bytes.replace(24, address.size(), address);
    bytes.replace(144, tag.size(), tag);
    return bytes;
}

int fail(const QString& why)
{
    std::fprintf(stderr, "sync_tool: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return fail(QStringLiteral("usage: seed FILE SLOTS | edit FILE SIDE | merge FILE"));
    const QString command = args[1];
    const QString path = args[2];
    const QString items = QFileInfo(path).absoluteDir().filePath(QStringLiteral("env001.zvl"));
    if (command == QLatin1String("seed")) {
        ItemEntry names;
        names.title = QStringLiteral("Shared");
        for (int k = 1; k <= 24; ++k)
            names.names[size_t(k - 1)] =
                k == 10 || k == 11 ? QString() : QStringLiteral("c%1").arg(k);
        StoreError error;
        if (!writeItemFile(items, names, &error))
            return fail(messages::text(error));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        for (int k = 1; k <= args.value(3).toInt(); ++k)
            file.write(entry(QByteArray(24, '.'), "s" + QByteArray::number(k)));
        return file.flush() ? 0 : 1;
    }
    RunState run;
    run.data_file = path;
    if (StoreError opened; run.data_handle.open(path, &opened) != DataFile::OpenResult::Opened)
        return fail(messages::text(opened));
    QStringList warnings;
    openSafetyNet(run, &warnings);
    const auto put = [&](int n, const QByteArray& bytes) {
        if (const auto failed = writeSlotBytes(run, n, bytes, journal::Kind::Write))
            std::exit(fail(messages::text(*failed)));
    };
    int status = 0;
    if (command == QLatin1String("edit")) {
        // a: updates 1-20, deletes 21-30; b: updates 51-70, deletes 71-80; both: 10 added at the
        // end and slots 41-45 changed differently.
        const QByteArray side = args.value(3).toLatin1();
        const int from = side == "a" ? 0 : 50;
        for (int n = from + 1; n <= from + 20; ++n)
            put(n, entry(QByteArray(24, '.'), side + QByteArray::number(n)));
        for (int n = from + 21; n <= from + 30; ++n)
            put(n, entry(QByteArray(24, '?'), "s" + QByteArray::number(n)));
        for (int n = 41; n <= 45; ++n)
            put(n, entry(QByteArray(24, '.'), side + "-both" + QByteArray::number(n)));
        for (int k = 1; k <= 10; ++k)
            put(run.data_handle.slotCount() + 1,
                entry(QByteArray(24, '.'), side + "-new" + QByteArray::number(k)));
        ItemEntry names;
        StoreError error;
        if (!readItemFile(items, &names, &error))
            return fail(messages::text(error));
        const QString tag = QString::fromLatin1(side);
        names.names[2] = tag + QStringLiteral("3");
        names.names[side == "a" ? 9 : 10] = tag + QStringLiteral("-filled");
        if (!writeItemFile(items, names, &error))
            return fail(messages::text(error));
    } else if (command == QLatin1String("merge")) {
        const QStringList copies = merge::conflictCopiesOf(path);
        if (copies.isEmpty())
            return fail(QStringLiteral("no conflict copy beside %1").arg(path));
        const merge::Plan plan = merge::planFor(run, copies.first());
        const merge::Outcome outcome = merge::apply(run, plan, {}, copies.first());
        if (!outcome.written)
            status = fail(outcome.error ? outcome.error->detail : QStringLiteral("not written"));
        std::printf("%s\n", qPrintable(merge::summary(outcome)));
        for (const merge::Conflict& c : plan.conflicts)
            std::printf("conflict %d\n", c.slot);
        const QStringList itemCopies = line_merge::copiesOf(items);
        if (itemCopies.isEmpty()) {
            status = fail(QStringLiteral("no conflict copy beside %1").arg(items));
        } else {
            const line_merge::Plan lines =
                line_merge::planFor(line_merge::Kind::Categories, items, itemCopies.first());
            const line_merge::Outcome merged = line_merge::apply(lines, {});
            if (!merged.written || merged.movedTo.isEmpty())
                status = fail(merged.error ? messages::text(*merged.error)
                                           : QStringLiteral("the item file's copy not moved"));
            std::printf("%s\n", qPrintable(line_merge::summary(lines, merged)));
        }
    } else {
        status = fail(QStringLiteral("no command %1").arg(command));
    }
    run.safety.close();
    run.data_handle.close();
    return status;
}
