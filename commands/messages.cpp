#include "commands/messages.h"

#include "store/data_file.h"

#include <QFileInfo>
#include <QLocale>
#include <cstring>

#ifndef ZORVAL_VERSION
#define ZORVAL_VERSION "0"
#endif

namespace messages {

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString reason(int systemError)
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

QString environmentNotChanged(const CommandError& error)
{
    return text(error) + QStringLiteral("\nThe environment was not changed.");
}

namespace {

// Why IMPORT BOOKMARK could not read its file, after the file's name when there is one.
QString importFailure(const CommandError& error, const QString& reason)
{
    if (error.path.isEmpty())
        return reason;
    return QStringLiteral("Cannot import bookmark file %1: %2").arg(quoted(error.path), reason);
}

// Why the link check results file is not used.
QString linkResultsUnusable(const CommandError& error, const QString& reason)
{
    return QStringLiteral("Cannot use the link check results file %1: %2; every entry reads as "
                          "not checked yet")
        .arg(quoted(error.path), reason);
}

} // namespace

QString text(const CommandError& error)
{
    using Kind = CommandError::Kind;
    switch (error.kind) {
    case Kind::NoDataFileNamed:
        return QStringLiteral("No data file is named for this environment; nothing was read or "
                              "written. Choose one with ENVIRONMENT SET.");
    case Kind::DataFileNotOpen:
        return QStringLiteral("Data file %1 is not open; nothing was read or written")
            .arg(quoted(error.path));
    case Kind::DataFileCut:
        return QStringLiteral("Data file %1 now holds %2 slots instead of %3: another program has "
                              "changed it; nothing was read or written. Use SET DATA to open it "
                              "again.")
            .arg(quoted(error.path))
            .arg(error.count)
            .arg(error.expected);
    case Kind::DataFileReadOnly:
        return QStringLiteral("Data file %1 is open read-only; nothing was written")
            .arg(quoted(error.path));
    case Kind::DataFileReplaced:
        return QStringLiteral("Data file %1 was removed or replaced by another program; nothing "
                              "was written. Use SET DATA to open it again.")
            .arg(quoted(error.path));
    case Kind::DataFileInUse:
        return QStringLiteral("Data file %1 is in use by another copy of FELDO ZORVAL")
            .arg(quoted(error.path));
    case Kind::DataFileNotWritable:
        return QStringLiteral("Data file %1 cannot be written: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::CannotCreateDataFile:
        return QStringLiteral("Cannot create data file %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::NotRegularDataFile:
        return QStringLiteral("Cannot use %1 as a data file: Not a regular file")
            .arg(quoted(error.path));
    case Kind::NoDataPathForSlot:
        return QStringLiteral("Cannot set environment %1: no data file is named for it under HP "
                              "DATA FILE")
            .arg(error.count);
    case Kind::CannotDelete:
        return QStringLiteral("Cannot delete %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::DeletingOpenDataFile:
        return QStringLiteral("Cannot delete %1: it is the data file in use (%2).")
            .arg(quoted(error.path), error.detail);
    case Kind::NamesFromAnotherFile:
        return QStringLiteral("The names shown come from item entry file %1, but the current item "
                              "entry file is now %2. Nothing was saved; choose DATA RELOAD first.")
            .arg(quoted(error.detail), quoted(error.path));
    case Kind::PickTargetClosed:
        return QStringLiteral("The bookmark dialog has been closed; %1 was not taken as the "
                              "bookmark file name.")
            .arg(quoted(error.path));
    case Kind::ImportTargetClosed:
        return QStringLiteral("The import dialog has been closed; %1 was not taken as the file to "
                              "import.")
            .arg(quoted(error.path));
    case Kind::DriveNotReady:
        return QStringLiteral("The drive %1 is not ready.").arg(quoted(error.path));
    case Kind::NoBookmarkFileName:
        return QStringLiteral("Cannot write bookmark file: no file name is given in BOOKMARK "
                              "FILENAME");
    case Kind::Store:
        return error.detail;
    case Kind::StoreNothingWritten:
        return error.detail + QStringLiteral("; nothing was written");
    case Kind::NoSuchSlot:
        return QStringLiteral("Data file %1 has no slot %2: it holds %3 slots; nothing is shown")
            .arg(quoted(error.path))
            .arg(error.expected)
            .arg(error.count);
    case Kind::NoAddress:
        return QStringLiteral("The entry has no address to open");
    case Kind::SchemeRefused:
        return QStringLiteral("OPEN SITE does not open %1 addresses (%2); only http, https, ftp "
                              "and file addresses are opened")
            .arg(quoted(error.detail + QLatin1Char(':')), quoted(error.path));
    case Kind::AddressInvalid:
        return QStringLiteral("The address %1 names no site to open").arg(quoted(error.path));
    case Kind::OpenFailed:
        return QStringLiteral("The desktop could not open %1 in a browser").arg(quoted(error.path));
    case Kind::NoEntryListed:
        return QStringLiteral("No entry is listed, so there is no site to open");
    case Kind::NoDataFileOpen:
        return QStringLiteral("No data file is open");
    case Kind::CannotReadDataFile:
        return QStringLiteral("Cannot read data file %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::ReadNotRegular:
        return QStringLiteral("Cannot read data file %1: Not a regular file")
            .arg(quoted(error.path));
    case Kind::ReplacedBeforeRead:
        return QStringLiteral("Data file %1 was removed or replaced by another program; nothing "
                              "was read. Use SET DATA to open it again.")
            .arg(quoted(error.path));
    case Kind::CannotReadSlot:
        return QStringLiteral("Cannot read slot %1 of data file %2")
            .arg(error.expected)
            .arg(quoted(error.path));
    case Kind::SlotCutSinceOpened:
        return QStringLiteral("Cannot read slot %1 of data file %2: the file is shorter than when "
                              "it was opened")
            .arg(error.expected)
            .arg(quoted(error.path));
    case Kind::DuplicatesNoMemory:
        return QStringLiteral("Not enough memory to look for duplicates in %1 slots")
            .arg(error.count);
    case Kind::ShorterWhileRead:
        return QStringLiteral("Cannot read data file %1: it became shorter while it was read")
            .arg(quoted(error.path));
    case Kind::BatchNotWholeSlots:
        return QStringLiteral("A batch of slots must be whole slots; nothing was written");
    case Kind::NoSlotsToWrite:
        return QStringLiteral("No slots to write; nothing was written");
    case Kind::CannotReadBeforeBatch:
        return QStringLiteral("Cannot read data file %1; nothing was written")
            .arg(quoted(error.path));
    case Kind::SlotGone:
        return QStringLiteral("Slot %1 is no longer in data file %2 (it has %3 slots); nothing was "
                              "written")
            .arg(error.expected)
            .arg(quoted(error.path))
            .arg(error.count);
    case Kind::ChangedSinceWritten:
    case Kind::ChangedSinceUndone:
        return QStringLiteral(
                   "Slot %1 has been changed since %2 (by another program, or by another "
                   "copy of FELDO ZORVAL); nothing was written")
            .arg(error.expected)
            .arg(error.kind == Kind::ChangedSinceWritten ? QStringLiteral("this program wrote it")
                                                         : QStringLiteral("it was undone"));
    case Kind::NotDeletedSlot:
        return QStringLiteral("Slot %1 is not a deleted entry; nothing was written")
            .arg(error.expected);
    case Kind::ImportNoFileName:
        return QStringLiteral("Cannot import: no file name is given");
    case Kind::ImportMissing:
        return importFailure(error, QStringLiteral("No such file or directory"));
    case Kind::ImportNotRegular:
        return importFailure(error, QStringLiteral("Not a regular file"));
    case Kind::ImportTooLarge:
        return importFailure(error,
                             QStringLiteral("the file is larger than %1 MiB").arg(error.count));
    case Kind::ImportUnreadable:
        return importFailure(error, error.detail);
    case Kind::ImportBinary:
        return importFailure(
            error, QStringLiteral("it holds binary data, not the text of a bookmark file"));
    case Kind::ImportCharset:
        return importFailure(error, QStringLiteral("it declares the character set %1, which this "
                                                   "program cannot read")
                                        .arg(quoted(error.detail)));
    case Kind::ImportTooDeep:
        return importFailure(error, QStringLiteral("its elements are nested more than %1 deep, "
                                                   "which no bookmark file is")
                                        .arg(error.count));
    case Kind::ImportParserFailed:
        return importFailure(error, QStringLiteral("the HTML parser ran out of memory"));
    case Kind::ImportListUnreadable:
        return importFailure(error,
                             QStringLiteral("Cannot read data file %1").arg(quoted(error.detail)));
    case Kind::ImportListStore:
        return importFailure(error, error.detail);
    case Kind::LinkResultsNotRegular:
        return linkResultsUnusable(error, QStringLiteral("Not a regular file"));
    case Kind::LinkResultsTooLarge:
        return linkResultsUnusable(
            error, QStringLiteral("The file is larger than %1 MiB").arg(error.count));
    case Kind::LinkResultsUnreadable:
        return linkResultsUnusable(error, error.detail);
    case Kind::LinkResultsDamaged:
        return linkResultsUnusable(error, QStringLiteral("The file is damaged"));
    case Kind::LinkResultsNotSaved:
        return error.detail + QStringLiteral(". The results of this run are not remembered.");
    }
    return error.detail;
}

QString nothingToUndo()
{
    return QStringLiteral("There is no record write to undo");
}

QString nothingToRedo()
{
    return QStringLiteral("There is no undone record write to redo");
}

QString bookmarkWritten(qsizetype entries, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return QStringLiteral("Wrote %1 %2 to %3")
        .arg(QLocale(QLocale::English).toString(qlonglong(entries)),
             entries == 1 ? QStringLiteral("entry") : QStringLiteral("entries"),
             name.isEmpty() ? path : name);
}

QString slotWritten(const QString& command, int slot)
{
    return QStringLiteral("%1: slot %2 is written").arg(command).arg(slot);
}

QString slotDeleted(int slot)
{
    return QStringLiteral("RECORD DELETE: slot %1 is deleted").arg(slot);
}

QString slotWrittenBack(const QString& command, int slot, bool deletedNow)
{
    if (command == QLatin1String("RESTORE"))
        return QStringLiteral("%1: slot %2 is live again").arg(command).arg(slot);
    if (deletedNow)
        return QStringLiteral("%1: slot %2 is deleted again").arg(command).arg(slot);
    if (command == QLatin1String("RECORD REDO"))
        return QStringLiteral("%1: slot %2 is written again").arg(command).arg(slot);
    return QStringLiteral("%1: slot %2 is back as it was").arg(command).arg(slot);
}

QString readOnlyInUse()
{
    return QStringLiteral("Read only: another copy of the program has this list open");
}

QString readOnlyNotWritable(const QString& path, int systemError)
{
    if (systemError == 0)
        return QStringLiteral("Read only: data file %1 cannot be written").arg(quoted(path));
    return QStringLiteral("Read only: data file %1 cannot be written (%2)")
        .arg(quoted(path), reason(systemError));
}

QString dataFileTail(const QString& path, qint64 length)
{
    const qint64 rest = length % 384;
    if (length <= 0 || rest == 0)
        return QString();
    const qint64 whole = DataFile::slotCountForLength(length);
    if (whole * 384 < length)
        return QStringLiteral("Data file %1: the last %2 bytes fill no slot; they are kept as "
                              "they are and not shown")
            .arg(quoted(path))
            .arg(rest);
    return QStringLiteral("Data file %1: slot %2 holds only %3 of its 384 bytes; it reads as "
                          "filled up with spaces")
        .arg(quoted(path))
        .arg(whole)
        .arg(rest);
}

QString droppedNotStoredWhole(const QString& note)
{
    QString line = note;
    line.replace(QLatin1Char('\n'), QStringLiteral("; "));
    return QStringLiteral("The dropped address will not be stored as shown: %1").arg(line);
}

QString noProgramFiles(const QString& folder, const QString& sampleFolder)
{
    return QStringLiteral("The folder %1 holds none of FELDO ZORVAL's files (env.dat, the item "
                          "entry files, a data file), so it starts with an empty list.\n\n"
                          "To start with the sample list, run zorval-desktop, which works in "
                          "its own folder seeded with the sample, or copy the sample files here "
                          "first:\n    cp %2/* .\n\nThe program works in the folder it is started "
                          "in.")
        .arg(quoted(folder), sampleFolder);
}

QString programVersion()
{
    return QStringLiteral(ZORVAL_VERSION);
}

QString manualMissing()
{
    return QStringLiteral("The manual is not installed; \"man zorval\" describes the program");
}

QString aboutText(const QString& folder, const QString& dataFile)
{
    return QStringLiteral("<p><b>FELDO ZORVAL</b> %1</p>"
                          "<p>A personal list of web sites.</p>"
                          "<p>MIT licence. Home page: "
                          "<a href=\"https://feldo-zorval.org/\">https://feldo-zorval.org/</a></p>"
                          "<p>Working folder: %2<br>Data file: %3</p>")
        .arg(programVersion().toHtmlEscaped(), folder.toHtmlEscaped(),
             dataFile.isEmpty() ? QStringLiteral("none") : dataFile.toHtmlEscaped());
}

QString commandLineHelp(const QString& program)
{
    return QStringLiteral(
               "Usage: %1 [--help] [--version]\n"
               "\n"
               "FELDO ZORVAL keeps a personal list of web sites. It works in the current "
               "folder:\n"
               "env.dat, the item entry files env001.zvl to env008.zvl and the data "
               "files they name.\n"
               "zorval-desktop starts it in ~/.local/share/zorval, seeded with the "
               "sample list.\n"
               "\n"
               "  --help     print this help and exit\n"
               "  --version  print the version and exit\n"
               "\n"
               "See man zorval.\n")
        .arg(program);
}

QString versionLine()
{
    return QStringLiteral("FELDO ZORVAL %1\n").arg(programVersion());
}

QString backupInProgress()
{
    return QStringLiteral("Making today's backup of the data file...");
}

QString findCount(qsizetype hits, qsizetype entries)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("%1 of %2 entries")
        .arg(english.toString(qlonglong(hits)), english.toString(qlonglong(entries)));
}

QString duplicatesCount(qsizetype groups, qsizetype members, qsizetype entries)
{
    return QStringLiteral("%1 %2 of the same address: %3")
        .arg(QLocale(QLocale::English).toString(qlonglong(groups)),
             groups == 1 ? QStringLiteral("group") : QStringLiteral("groups"),
             findCount(members, entries));
}

QString importPrompt()
{
    return QStringLiteral("Type the name of a bookmark file and press Enter.");
}

QString importSummary(const ImportTally& tally)
{
    if (tally.total == 0)
        return QStringLiteral("%1 (%2): no bookmarks in this file.")
            .arg(tally.file, tally.encoding);
    QStringList parts;
    const auto part = [&](int n, const char* what) {
        if (n > 0)
            parts.append(QStringLiteral("%1 %2").arg(n).arg(QLatin1String(what)));
    };
    part(tally.fresh, "new");
    part(tally.inList, "already in the list");
    part(tally.longAddress, "with an address longer than 120 bytes");
    part(tally.notAnAddress, "not an address");
    part(tally.unmappable, "with characters Shift-JIS cannot hold");
    part(tally.namesCut, "with the name cut to 120 bytes");
    return QStringLiteral("%1 entries (%2): %3. %4 will be written.")
        .arg(tally.total)
        .arg(tally.encoding, parts.join(QStringLiteral(", ")))
        .arg(tally.written);
}

QString importReadAgain(const QString& summary)
{
    return QStringLiteral("The list has changed since the preview was read; it is read again. ") +
           summary;
}

QString importWritten(int written, const QString& file)
{
    return written == 0 ? QStringLiteral("No entry was written: none is chosen.")
                        : QStringLiteral("%1 entries of %2 were written.").arg(written).arg(file);
}

QString linkCheckQuestion(int addresses)
{
    return QStringLiteral("This contacts every site in the list (%1 addresses). Go on?")
        .arg(addresses);
}

QString linkSkipRecent(int entries, int days)
{
    return QStringLiteral("Skip the %1 entries checked in the last %2 days").arg(entries).arg(days);
}

QString linkChecking(int addresses, const QString& dataPath)
{
    return QStringLiteral("Checking %1 addresses of %2").arg(addresses).arg(quoted(dataPath));
}

QString linkRunEnd(bool stopped, int done, int total)
{
    return stopped ? QStringLiteral("Stopped after %1 of %2 addresses.").arg(done).arg(total)
                   : QStringLiteral("Done: %1 addresses checked.").arg(total);
}

QString linkSummary(const QList<std::pair<QString, int>>& counts)
{
    QStringList parts;
    for (const auto& [outcome, count] : counts)
        parts << QStringLiteral("%1 %2").arg(outcome).arg(count);
    return QStringLiteral("In the list: ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString storageNote(const storability::Result& result)
{
    QStringList lines;
    if (result.tooLong())
        lines << QStringLiteral("%1 bytes in code page 932: only the first %2 are stored")
                     .arg(result.bytes)
                     .arg(result.width);
    if (!result.lost.isEmpty()) {
        // A long list names the first few, so the tooltip stays one readable line.
        constexpr qsizetype named = 8;
        const QStringList& lost = result.lost;
        QString names;
        if (lost.size() == 1)
            names = lost.first();
        else if (lost.size() <= named)
            names = lost.mid(0, lost.size() - 1).join(QStringLiteral(", ")) +
                    QStringLiteral(" and ") + lost.last();
        else
            names = lost.mid(0, named).join(QStringLiteral(", ")) +
                    QStringLiteral(" and %1 more").arg(lost.size() - named);
        lines << names + (lost.size() == 1
                              ? QStringLiteral(" cannot be stored and is written as ?")
                              : QStringLiteral(" cannot be stored and are written as ?"));
    }
    return lines.join(u'\n');
}

} // namespace messages
