// The program's side of the two-machine test: edits a copy of a list through the program's own
// journaled writes, and merges a sync tool's conflict copy into it as Enter in MERGE does.
//   sync_tool seed FILE SLOTS      a list of SLOTS entries, written plainly (the shared start)
//   sync_tool edit FILE SIDE       SIDE's changes (a or b), each slot write journaled
//   sync_tool merge FILE           the first conflict copy beside FILE merged, every conflict
//                                  kept both; prints what was merged and the conflicts' slots

#include "commands/merge.h"
#include "commands/messages.h"
#include "commands/slot_write.h"

#include <QCoreApplication>
#include <QFile>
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
    if (command == QLatin1String("seed")) {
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
    } else {
        status = fail(QStringLiteral("no command %1").arg(command));
    }
    run.safety.close();
    run.data_handle.close();
    return status;
}
