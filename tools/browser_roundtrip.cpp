// The program's side of tools/browser-roundtrip.sh: MAKE BOOKMARK and IMPORT BOOKMARK through the
// command layer, as the windows call them, for a browser to read and write the files in between.
//
//   zorval_browser_roundtrip export sjis|utf8|grouped DATA ITEMFILE OUT
//       writes the bookmark file OUT from the data file DATA under ITEMFILE's group title:
//       sjis the default file, utf8 with the UTF-8 option, grouped with GROUP BY CATEGORY (named
//       from ITEMFILE) and LEAVE OUT DELETED.
//   zorval_browser_roundtrip import HTML DATA ITEMFILE
//       imports HTML into DATA with the preview's default choices (folders and tags named like a
//       category of ITEMFILE tick it) and prints every entry of the plan as a JSON array: its
//       address and name as the file has them, what the preview says and whether it was written.
//
// Exits 0 on success, 1 with the reason on standard error.
#include "commands/bookmark_export.h"
#include "commands/bookmark_import.h"
#include "commands/data_file_open.h"
#include "commands/messages.h"
#include "store/cp932.h"
#include "store/item_file.h"
#include "store/run_state.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>

namespace {

int fail(const QString& why)
{
    QTextStream(stderr) << "zorval_browser_roundtrip: " << why << Qt::endl;
    return 1;
}

// Opens the data file at `path`; nothing when it is open, else why not.
std::optional<CommandError> openData(RunState& run, const QString& path)
{
    run.data_file = path;
    return commands::open_data_file(run);
}

int exportFile(const QString& mode, const QString& data, const QString& itemFile,
               const QString& out)
{
    ItemEntry item;
    StoreError failed;
    if (!readItemFile(itemFile, &item, &failed))
        return fail(messages::text(failed));
    bookmark::Options options;
    if (mode == QStringLiteral("utf8")) {
        options.utf8 = true;
    } else if (mode == QStringLiteral("grouped")) {
        options.groupByCategory = true;
        options.leaveOutDeleted = true;
        options.categoryNames = item.names;
    } else if (mode != QStringLiteral("sjis")) {
        return fail(QStringLiteral("unknown export mode \"%1\"").arg(mode));
    }
    RunState run;
    if (const auto error = openData(run, data))
        return fail(messages::text(*error));
    if (const auto error = commands::make_bookmark(out, item.title, run, options))
        return fail(messages::text(*error));
    commands::close_files(run);
    return 0;
}

// The entry's text as the file has it: the raw text when code page 932 cannot hold all of it.
QString asInFile(const QString& raw, const QByteArray& stored)
{
    return raw.isEmpty() ? cp932::decode(stored) : raw;
}

int importFile(const QString& html, const QString& data, const QString& itemFile)
{
    ItemEntry item;
    StoreError failed;
    if (!readItemFile(itemFile, &item, &failed))
        return fail(messages::text(failed));
    RunState run;
    if (const auto error = openData(run, data))
        return fail(messages::text(*error));
    const bookmark_in::PlanRead read = bookmark_in::readPlan(html, run.data_handle);
    if (read.error)
        return fail(messages::text(*read.error));
    const bookmark_in::Plan& plan = read.plan;
    const bookmark_in::Choices choices = bookmark_in::defaultChoices(plan, item.names);
    QJsonArray entries;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const bookmark_in::EntryRead got = plan.entries.at(i);
        if (got.error)
            return fail(messages::text(*got.error));
        const bookmark_in::Entry& entry = got.entry;
        QJsonObject row;
        row[QStringLiteral("address")] = asInFile(entry.rawAddress, entry.address);
        row[QStringLiteral("name")] = asInFile(entry.rawName, entry.name);
        row[QStringLiteral("preview")] = bookmark_in::stateText(entry, choices);
        row[QStringLiteral("written")] = bookmark_in::writes(entry, choices);
        entries.append(row);
    }
    const bookmark_in::Written written = bookmark_in::write(run, plan, choices);
    if (written.error)
        return fail(messages::text(*written.error));
    commands::close_files(run);
    QJsonObject result;
    result[QStringLiteral("encoding")] = plan.encoding;
    result[QStringLiteral("written")] = written.count;
    result[QStringLiteral("entries")] = entries;
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QStringLiteral("export"))
        return exportFile(args[2], args[3], args[4], args[5]);
    if (args.size() == 5 && args[1] == QStringLiteral("import"))
        return importFile(args[2], args[3], args[4]);
    return fail(QStringLiteral("usage: export sjis|utf8|grouped DATA ITEMFILE OUT | import HTML "
                               "DATA ITEMFILE"));
}
