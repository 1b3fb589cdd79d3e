/*
 * Merges a conflict copy into a small text file by treating both as lists of lines with fixed
 * positions. planFor reads the two files and sorts the lines that need a decision into filled and
 * differing; resolve turns the plan and the user's choices into the final lines; apply checks that
 * the file is unchanged, writes those lines and moves the copy away. readLines and writeLines
 * alone know the two file formats, so the rest works on positions, and they must agree on the
 * order of lines.
 */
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

// A line of nothing but spaces counts as empty, so it gives way to the other copy's text and never
// replaces text itself.
bool isEmptyLine(const QString& line)
{
    return line.trimmed().isEmpty();
}

// A file's lines as the plan compares them, or why it cannot be read whole.
struct Lines {
    QStringList lines;
    std::optional<CommandError> error;
};

Lines readLines(Kind kind, const QString& path)
{
    Lines read;
    QStringList& lines = read.lines;
    StoreError reason;
    bool ok = false;
    if (kind == Kind::Categories) {
        ItemEntry entry;
        ok = readItemFile(path, &entry, &reason);
        if (ok) {
            lines.append(entry.title);
            for (const QString& name : entry.names)
                lines.append(name);
        }
    } else {
        EnvFileContents contents;
        ok = readEnvFile(path, &contents, &reason);
        if (ok) {
            // A file that names no environment gives an empty line, not "0", so the other copy's
            // number can fill it like any empty line. writeLines turns the empty line back into 0.
            lines.append(contents.stored_slot > 0 ? QString::number(contents.stored_slot)
                                                  : QString());
            for (const QString& name : contents.names)
                lines.append(name);
        }
    }
    if (!ok) {
        read.lines.clear();
        read.error = CommandError::of(reason);
    } else if (reason.kind == StoreError::Kind::TextLongLines) {
        // A line cut where it was read would be written back cut.
        CommandError longLine = CommandError::of(reason);
        longLine.kind = CommandError::Kind::LineMergeLongLine;
        longLine.path = path;
        read.error = longLine;
    }
    return read;
}

// Nothing when the lines are written, else the store's report.
std::optional<CommandError> writeLines(Kind kind, const QString& path, const QStringList& lines)
{
    StoreError reason;
    bool written = false;
    if (kind == Kind::Categories) {
        ItemEntry entry;
        entry.title = lines.value(0);
        for (int k = 1; k <= 24; ++k)
            entry.names[size_t(k - 1)] = lines.value(k);
        written = writeItemFile(path, entry, &reason);
    } else {
        EnvTable table;
        for (int k = 1; k <= 8; ++k) {
            table.item_name[size_t(k - 1)] = lines.value(k);
            table.data_path[size_t(k - 1)] = lines.value(8 + k);
        }
        written = writeEnvFile(path, lines.value(0).toInt(), table, &reason);
    }
    if (written)
        return std::nullopt;
    return CommandError::of(reason);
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
    Lines ourLines = readLines(kind, path);
    // The copy is not read once our own file has failed, so the error reported is the first one
    // met.
    Lines theirLines = ourLines.error ? Lines() : readLines(kind, copyPath);
    plan.ours = std::move(ourLines.lines);
    plan.theirs = std::move(theirLines.lines);
    plan.error = ourLines.error ? ourLines.error : theirLines.error;
    // Must come before the loop, which indexes both lists without a check: after a failed read
    // they are empty.
    if (plan.error)
        return plan;
    const int lines = kind == Kind::Categories ? ItemLines : EnvLines;
    for (int i = 0; i < lines; ++i) {
        const QString& ours = plan.ours[i];
        const QString& theirs = plan.theirs[i];
        // Where only the copy is empty, our line stays and is listed nowhere, so the user is not
        // asked about it.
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
    const Lines now = readLines(plan.kind, plan.path);
    if (now.error) {
        outcome.error = now.error;
        return outcome;
    }
    // The plan's positions and the user's choices hold only for the text they were made from.
    // Without this comparison, a change made to the file since then would be overwritten.
    if (now.lines != plan.ours) {
        outcome.error = CommandError::about(CommandError::Kind::LineMergeChanged, plan.path);
        return outcome;
    }
    const QStringList lines = resolve(plan, choices);
    // Nothing to take from the other copy: the file is left as it is, byte for byte.
    if (lines != plan.ours) {
        if (auto failed = writeLines(plan.kind, plan.path, lines)) {
            outcome.error = std::move(failed);
            return outcome;
        }
    }
    outcome.written = true;
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[i] != plan.ours[i])
            ++outcome.fromTheirs;
    // fromTheirs counts filled lines and chosen ones together, so the filled ones are taken off
    // first. With 3 filled, 4 differing and 2 of those chosen, fromTheirs is 5 and keptOurs is 4 -
    // (5 - 3) = 2.
    outcome.keptOurs = int(plan.differing.size()) - (outcome.fromTheirs - int(plan.filled.size()));

    // The other copy is kept in the backup folder, never deleted.
    const QString folder = backup::folderFor(plan.path);
    StoreError why;
    // From here on the merge itself is done, so a failure becomes a warning: written stays true
    // and the copy stays where it was.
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
