#include "commands/line_merge.h"

#include "commands/merge.h"
#include "commands/messages.h"
#include "store/backup.h"
#include "store/env_file.h"
#include "store/item_file.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace line_merge {

namespace {

constexpr int ItemLines = 25; // the group title, then categories 1 to 24
constexpr int EnvLines = 17;  // the current environment, 8 item entry files, 8 data files

bool isEmptyLine(const QString& line)
{
    return line.trimmed().isEmpty();
}

// The file's lines as the plan compares them; false with `error` when it cannot be read whole.
bool readLines(Kind kind, const QString& path, QStringList* lines,
               std::optional<CommandError>* error)
{
    StoreError reason;
    bool ok = false;
    lines->clear();
    if (kind == Kind::Categories) {
        ItemEntry entry;
        ok = readItemFile(path, &entry, &reason);
        if (ok) {
            lines->append(entry.title);
            for (const QString& name : entry.names)
                lines->append(name);
        }
    } else {
        EnvFileContents contents;
        ok = readEnvFile(path, &contents, &reason);
        if (ok) {
            lines->append(contents.stored_slot > 0 ? QString::number(contents.stored_slot)
                                                   : QString());
            for (const QString& name : contents.names)
                lines->append(name);
        }
    }
    if (!ok) {
        *error = CommandError::of(reason);
        return false;
    }
    // A line cut where it was read would be written back cut.
    if (reason.kind == StoreError::Kind::TextLongLines) {
        CommandError longLine = CommandError::of(reason);
        longLine.kind = CommandError::Kind::LineMergeLongLine;
        longLine.path = path;
        *error = longLine;
        return false;
    }
    return true;
}

bool writeLines(Kind kind, const QString& path, const QStringList& lines, StoreError* error)
{
    if (kind == Kind::Categories) {
        ItemEntry entry;
        entry.title = lines.value(0);
        for (int k = 1; k <= 24; ++k)
            entry.names[size_t(k - 1)] = lines.value(k);
        return writeItemFile(path, entry, error);
    }
    EnvTable table;
    for (int k = 1; k <= 8; ++k) {
        table.item_name[size_t(k - 1)] = lines.value(k);
        table.data_path[size_t(k - 1)] = lines.value(8 + k);
    }
    return writeEnvFile(path, lines.value(0).toInt(), table, error);
}

} // namespace

QStringList copiesOf(const QString& path)
{
    return merge::conflictCopiesOf(path);
}

QString lineName(Kind kind, int line)
{
    if (kind == Kind::Categories)
        return line == 0 ? Messages::tr("TITLE") : Messages::tr("CATEGORY %1").arg(line);
    if (line == 0)
        return Messages::tr("CURRENT ENVIRONMENT");
    if (line <= 8)
        return Messages::tr("ENVIRONMENT %1 ITEM FILE").arg(line);
    return Messages::tr("ENVIRONMENT %1 DATA FILE").arg(line - 8);
}

Plan planFor(Kind kind, const QString& path, const QString& copyPath)
{
    Plan plan;
    plan.kind = kind;
    plan.path = path;
    plan.copyPath = copyPath;
    if (!readLines(kind, path, &plan.ours, &plan.error) ||
        !readLines(kind, copyPath, &plan.theirs, &plan.error))
        return plan;
    const int lines = kind == Kind::Categories ? ItemLines : EnvLines;
    for (int i = 0; i < lines; ++i) {
        const QString& ours = plan.ours[i];
        const QString& theirs = plan.theirs[i];
        if (ours == theirs || isEmptyLine(theirs))
            continue;
        if (isEmptyLine(ours))
            plan.filled.push_back(i);
        else
            plan.differing.push_back(i);
    }
    return plan;
}

QStringList resolve(const Plan& plan, const std::vector<Choice>& choices)
{
    QStringList lines = plan.ours;
    for (int i : plan.filled)
        lines[i] = plan.theirs[i];
    for (size_t k = 0; k < plan.differing.size(); ++k)
        if (k < choices.size() && choices[k] == Choice::Theirs)
            lines[plan.differing[k]] = plan.theirs[plan.differing[k]];
    return lines;
}

Outcome apply(const Plan& plan, const std::vector<Choice>& choices)
{
    Outcome outcome;
    if (plan.error) {
        outcome.error = plan.error;
        return outcome;
    }
    QStringList now;
    std::optional<CommandError> error;
    if (!readLines(plan.kind, plan.path, &now, &error)) {
        outcome.error = error;
        return outcome;
    }
    if (now != plan.ours) {
        outcome.error = CommandError::about(CommandError::Kind::LineMergeChanged, plan.path);
        return outcome;
    }
    const QStringList lines = resolve(plan, choices);
    // Nothing to take from the other copy: the file is left as it is, byte for byte.
    if (lines != plan.ours) {
        StoreError reason;
        if (!writeLines(plan.kind, plan.path, lines, &reason)) {
            outcome.error = CommandError::of(reason);
            return outcome;
        }
    }
    outcome.written = true;
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[i] != plan.ours[i])
            ++outcome.fromTheirs;
    outcome.keptOurs = int(plan.differing.size()) - (outcome.fromTheirs - int(plan.filled.size()));

    // The other copy is kept in the backup folder, never deleted.
    const QString folder = backup::folderFor(plan.path);
    StoreError why;
    if (!backup::makeFolder(folder, &why)) {
        outcome.warnings.append(messages::copyNotMoved(plan.copyPath, folder, messages::text(why)));
        return outcome;
    }
    const QString target = merge::movedName(folder, QFileInfo(plan.copyPath).fileName());
    if (std::rename(QFile::encodeName(plan.copyPath).constData(),
                    QFile::encodeName(target).constData()) == 0)
        outcome.movedTo = target;
    else
        outcome.warnings.append(
            messages::copyNotMoved(plan.copyPath, folder, messages::reason(errno)));
    return outcome;
}

QString summary(const Plan& plan, const Outcome& outcome)
{
    return messages::lineMergeSummary(QFileInfo(plan.path).fileName(), outcome.fromTheirs,
                                      outcome.keptOurs);
}

} // namespace line_merge
