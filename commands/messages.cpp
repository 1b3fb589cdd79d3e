/*
 * Turns the program's error values, counts and reports into the sentences a user reads. The two
 * text() overloads do most of it: a CommandError that wraps a store failure hands its cause to the
 * StoreError overload, which in turn gets the clause after the colon from writeReason() or
 * reason(). The later functions word single events such as a finished write, a repair at opening,
 * a merge, an import or a link check. Nothing here keeps state, so a result depends on the
 * arguments and on the translation loaded when it is asked for. Most texts go through
 * Messages::tr(), where the English string is also the key of its translation, so a changed word
 * needs the translations changed with it.
 */
#include "commands/messages.h"

#include "store/data_file.h"
#include "store/line_reader.h"
#include "store/safety_net.h"
#include "store/site_record.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <climits>
#include <cstring>

#ifndef ZORVAL_VERSION
// Stands in when the build defines no version. It has to stay a string literal, since
// programVersion() hands it to QStringLiteral, which accepts nothing else.
#define ZORVAL_VERSION "0"
#endif

namespace messages {

// The spaces in front belong to the text and to the key its translation is found by; trimming them
// changes what is shown and loses the translation.
QString no_filename()
{
    return Messages::tr("              No Filename");
}

// Adds the two marks and nothing more: a quotation mark inside the path is not escaped, and an
// empty path comes out as a bare pair of marks. The result is for reading, not for a shell.
QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Takes the error number as a value, so a caller has to save errno before another call can change
// it. strerror() answers in the encoding of the C locale, hence fromLocal8Bit(), which also copies
// the text out of a buffer a later strerror() may reuse. Zero is no error and reads as "Success"
// or the like, so callers with no number to tell must not ask.
QString reason(int systemError)
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

// The error's own sentence comes first and the note goes on a line of its own, so the place that
// shows this must be able to show two lines.
QString environmentNotChanged(const CommandError& error)
{
    return Messages::tr("%1\nThe environment was not changed.").arg(text(error));
}

// Gives only the clause that follows "Cannot write ...: ", not a whole sentence; text() puts the
// file's name in front. The clauses differ in their first letter because some follow a colon and
// others sit inside a sentence, as in "is open read-only because %2".
QString writeReason(const StoreError& error)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a Why is added. Detail leaves the switch on purpose and takes the ready-made words at
    // the end.
    switch (error.why) {
    case StoreError::Why::Detail:
        break;
    case StoreError::Why::System:
        return reason(error.systemError);
    case StoreError::Why::SymbolicLink:
        return Messages::tr("it is a symbolic link");
    case StoreError::Why::Directory:
        return Messages::tr("Is a directory");
    case StoreError::Why::NotRegular:
        return Messages::tr("Not a regular file");
    case StoreError::Why::NotOpen:
        return Messages::tr("The file is not open for writing");
    case StoreError::Why::NotWritten:
        return Messages::tr("The file could not be written");
    case StoreError::Why::OutOfMemory:
        return Messages::tr("Out of memory");
    case StoreError::Why::NoDataFile:
        return Messages::tr("No data file is open");
    case StoreError::Why::SlotMissing:
        // The file's name is taken from detail here, not from path: path names the file of the
        // sentence this clause is put into, which can be another one.
        return Messages::tr("Cannot read slot %1 of data file \"%2\": the file ends before it")
            .arg(error.slot)
            .arg(error.detail);
    case StoreError::Why::EntryTooLong:
        return Messages::tr("An entry line is too long");
    // count is the limit, not the number of slots found, as the words "more than" need it.
    // AtMostSlots below uses it the same way.
    case StoreError::Why::TooManySlots:
        return Messages::tr("it holds more than %1 slots, the most FELDO ZORVAL can number")
            .arg(error.count);
    case StoreError::Why::InUse:
        return Messages::tr("another copy of FELDO ZORVAL uses it");
    case StoreError::Why::NoSlots:
        return Messages::tr("no slots to write");
    case StoreError::Why::AtMostSlots:
        return Messages::tr("FELDO ZORVAL numbers at most %1 slots").arg(error.count);
    case StoreError::Why::HardLink:
        return Messages::tr("it has another name (a hard link)");
    case StoreError::Why::NameTaken:
        return Messages::tr("another file of that name appeared");
    case StoreError::Why::NoDataFileOpen:
        return Messages::tr("no data file is open");
    case StoreError::Why::ShorterThanJournal:
        return Messages::tr("the data file is shorter than the journal says");
    case StoreError::Why::WrongLength:
        return Messages::tr("it is %1 bytes long instead of %2")
            .arg(error.length)
            .arg(error.expectedLength);
    // detail holds the folder's path, because path is already used by the surrounding sentence for
    // the file that could not be written.
    case StoreError::Why::FolderIsLink:
        return Messages::tr("%1 is a symbolic link").arg(quoted(error.detail));
    case StoreError::Why::NotAFolder:
        return Messages::tr("%1 is not a folder").arg(quoted(error.detail));
    // A failure caused by another store failure: the inner error's whole sentence becomes the
    // reason. text() may come back here for that error, so the calls go as deep as the chain of
    // inner errors and end with it. An Inner without an error gives an empty reason instead of
    // following a null pointer.
    case StoreError::Why::Inner:
        return error.inner ? text(*error.inner) : QString();
    }
    return error.detail;
}

namespace {

// Why IMPORT BOOKMARK could not read its file, after the file's name when there is one.
QString importFailure(const CommandError& error, const QString& reason)
{
    if (error.path.isEmpty())
        return reason;
    // Both values go in with one arg() call. A file name may hold "%2", and with two calls in a
    // row the second would replace that too.
    return Messages::tr("Cannot import bookmark file %1: %2").arg(quoted(error.path), reason);
}

// Why the link check results file is not used.
QString linkResultsUnusable(const StoreError& error, const QString& reason)
{
    return Messages::tr("Cannot use the link check results file %1: %2; every entry reads as "
                        "not checked yet")
        .arg(quoted(error.path), reason);
}

// The name a text file of the program's goes by in a sentence.
QString textFileName(StoreError::File file)
{
    switch (file) {
    case StoreError::File::Environment:
        return Messages::tr("environment file");
    case StoreError::File::ItemEntry:
        return Messages::tr("item entry file");
    case StoreError::File::LinkResults:
        break;
    }
    // LinkResults has no translated name, so it stays English in every language. It brings its own
    // article, while the two names above have none: "Cannot write the link check results file"
    // beside "Cannot write environment file".
    return QStringLiteral("the link check results file");
}

// The reason is a parameter, not worked out here, because the callers differ: a missing file name
// has fixed words, other failures use writeReason().
QString cannotWriteText(const StoreError& error, const QString& reason)
{
    return Messages::tr("Cannot write %1 \"%2\": %3")
        .arg(textFileName(error.file), error.path, reason);
}

QString cannotReadText(const StoreError& error, const QString& reason)
{
    return Messages::tr("Cannot read %1 \"%2\": %3")
        .arg(textFileName(error.file), error.path, reason);
}

} // namespace

// Makes one whole sentence of a store error. Which fields are read depends on the kind, and a
// field's meaning changes with it: slot may be a line number and count a limit, a length in bytes
// or the number of slots a file has. Whoever builds a StoreError must fill it the way its case
// here reads it.
QString text(const StoreError& error)
{
    using Kind = StoreError::Kind;
    switch (error.kind) {
    case Kind::NoDataFileOpen:
        return Messages::tr("No data file is open");
    case Kind::CannotRead:
        return Messages::tr("Cannot read data file %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::ReadNotRegular:
        return Messages::tr("Cannot read data file %1: Not a regular file").arg(quoted(error.path));
    case Kind::ReplacedBeforeRead:
        return Messages::tr("Data file %1 was removed or replaced by another program; nothing "
                            "was read. Use SET DATA to open it again.")
            .arg(quoted(error.path));
    case Kind::NoSuchSlot:
        return Messages::tr("Cannot read slot %1 of data file %2")
            .arg(error.slot)
            .arg(quoted(error.path));
    case Kind::SlotCutSinceOpened:
        return Messages::tr("Cannot read slot %1 of data file %2: the file is shorter than when "
                            "it was opened")
            .arg(error.slot)
            .arg(quoted(error.path));
    case Kind::ShorterWhileRead:
        return Messages::tr("Cannot read data file %1: it became shorter while it was read")
            .arg(quoted(error.path));
    // The cases for the link check results differ only in their reason. linkResultsUnusable() adds
    // the same ending to each, so that the user learns what the failure means for the entries
    // shown.
    case Kind::LinksNotRegular:
        return linkResultsUnusable(error, Messages::tr("Not a regular file"));
    case Kind::LinksLink:
        return linkResultsUnusable(
            error, Messages::tr("it is a symbolic link, which FELDO ZORVAL never follows"));
    // count is the size limit in MiB, not the size of the file.
    case Kind::LinksTooLarge:
        return linkResultsUnusable(error,
                                   Messages::tr("The file is larger than %1 MiB").arg(error.count));
    case Kind::LinksUnreadable:
        return linkResultsUnusable(error, reason(error.systemError));
    case Kind::LinksDamaged:
        return linkResultsUnusable(error, Messages::tr("The file is damaged"));
    // Bookmark reading is worded once, among the Import cases of the other overload, and these
    // four kinds are converted to reach it. The conversion must not give a kind that only passes
    // its cause on, such as InStore: the two overloads would then call each other without end.
    case Kind::BookmarkBinary:
    case Kind::BookmarkCharset:
    case Kind::BookmarkTooDeep:
    case Kind::BookmarkParserFailed:
        return text(CommandError::ofBookmarkRead(error));
    case Kind::TextNoFileName:
        return cannotWriteText(error, Messages::tr("No file name is given"));
    case Kind::TextCannotWrite:
        return cannotWriteText(error, writeReason(error));
    // Reading takes the words in detail as they are, whereas writing just above goes through
    // writeReason(); a Why set on a read error of this kind is not looked at.
    case Kind::TextCannotRead:
        return cannotReadText(error, error.detail);
    case Kind::TextReadDirectory:
        return cannotReadText(error, Messages::tr("Is a directory"));
    case Kind::TextReadNotRegular:
        return cannotReadText(error, Messages::tr("Not a regular file"));
    case Kind::TextLongLines: {
        QString text =
            Messages::tr("Line %1 of %2 \"%3\" is too long: only its first %4 bytes were read")
                .arg(error.slot)
                .arg(textFileName(error.file), error.path)
                .arg(LineItemReader::MaxLineBytes);
        if (error.count > 1)
            text += Messages::tr(", and the same for %1 more lines").arg(error.count - 1);
        return text;
    }
    case Kind::BookmarkNoFileName:
        return Messages::tr("Cannot write bookmark file: no file name is given");
    case Kind::BookmarkCannotWrite:
        return Messages::tr("Cannot write bookmark file \"%1\": %2")
            .arg(error.path, writeReason(error));
    case Kind::NoItemFileNamed:
        return Messages::tr("No item entry file is named for this environment");
    case Kind::DataFileNotNamed:
        return Messages::tr("No data file is named for this environment");
    case Kind::DataFileCannotOpen:
        return Messages::tr("Cannot open data file %1: %2")
            .arg(quoted(error.path), writeReason(error));
    // The file is open all the same, so the sentence has to say both things: why writing failed
    // and that reading still works.
    case Kind::DataFileOpenedReadOnly:
        return Messages::tr("Data file %1 cannot be written: %2; it is open read-only")
            .arg(quoted(error.path), writeReason(error));
    case Kind::DataFileOpenedInUse:
        // Told in the window's language by the note of a file opened read-only; this is the
        // report of the open alone.
        return QStringLiteral(
                   "Data file %1 is in use by another copy of FELDO ZORVAL; it is open read-only")
            .arg(quoted(error.path));
    case Kind::SlotPastEnd:
        return Messages::tr("Cannot read slot %1 of data file %2: it has %3 slots")
            .arg(error.slot)
            .arg(quoted(error.path))
            .arg(error.count);
    case Kind::NoDataFileToWrite:
        return Messages::tr("No data file is open; nothing was written");
    case Kind::DataFileReadOnly:
        return Messages::tr("Data file %1 is open read-only because %2; nothing was written")
            .arg(quoted(error.path), writeReason(error));
    case Kind::DataFileReplacedBeforeWrite:
        return Messages::tr("Data file %1 was removed or replaced by another program; nothing "
                            "was written.")
            .arg(quoted(error.path));
    // The next four kinds differ in what is known of the file afterwards. CannotWrite promises
    // nothing about it, the second says that nothing was written, the third that the old bytes
    // could not be put back, and the last that one slot may hold a mixture. Choosing the wrong
    // kind tells the user something false about their data.
    case Kind::CannotWrite:
        return Messages::tr("Cannot write data file %1: %2")
            .arg(quoted(error.path), writeReason(error));
    case Kind::CannotWriteNothingWritten:
        return Messages::tr("Cannot write data file %1: %2; nothing was written")
            .arg(quoted(error.path), writeReason(error));
    case Kind::CannotWriteNotPutBack:
        return Messages::tr("Cannot write data file %1: %2; the file could not be put back as "
                            "it was")
            .arg(quoted(error.path), writeReason(error));
    // The first half is the same string as CannotWrite and shares its translation. The slot number
    // is put into the second half alone, before the halves are joined, so nothing in the path or
    // the reason can be taken for its place marker.
    case Kind::CannotWriteSlotTorn:
        return Messages::tr("Cannot write data file %1: %2")
                   .arg(quoted(error.path), writeReason(error)) +
               Messages::tr("; slot %1 may hold part of the new record").arg(error.slot);
    // In this case and the two after it count means three different things: the length in bytes of
    // what was to be written, the highest number of slots allowed, and the number of slots the
    // file has.
    case Kind::SlotNotWhole:
        return Messages::tr("Cannot write slot %1 of data file %2: %3 bytes are not a slot; "
                            "nothing was written")
            .arg(error.slot)
            .arg(quoted(error.path))
            .arg(error.count);
    case Kind::SlotBeyondLimit:
        return Messages::tr("Cannot write slot %1 of data file %2: FELDO ZORVAL numbers at most "
                            "%3 slots; nothing was written")
            .arg(error.slot)
            .arg(quoted(error.path))
            .arg(error.count);
    case Kind::SlotBeyondEnd:
        return Messages::tr("Cannot write slot %1 of data file %2: it has %3 slots; nothing was "
                            "written")
            .arg(error.slot)
            .arg(quoted(error.path))
            .arg(error.count);
    case Kind::CannotWriteSlot:
        return Messages::tr("Cannot write slot %1 of data file %2")
            .arg(error.slot)
            .arg(quoted(error.path));
    case Kind::System:
        return reason(error.systemError);
    case Kind::JournalCannotOpen:
        return Messages::tr("Cannot open the journal %1: %2")
            .arg(quoted(error.path), writeReason(error));
    case Kind::JournalCannotWrite:
        return Messages::tr("Cannot write the journal %1: %2")
            .arg(quoted(error.path), writeReason(error));
    case Kind::JournalCannotRewrite:
        return Messages::tr("Cannot write the journal %1 again: %2; it stays as it is")
            .arg(quoted(error.path), writeReason(error));
    case Kind::NoJournalOpen:
        return Messages::tr("No journal is open");
    case Kind::JournalCannotSetAside:
        return Messages::tr("Cannot set the journal %1 aside: %2")
            .arg(quoted(error.path), writeReason(error));
    // The reason opens the sentence and no path is added, so it has to stand by itself, as the
    // sentence of an Inner error does. A bare clause such as "no slots to write" would not name
    // the file. BackupNotMade is built the same way.
    case Kind::JournalUnusable:
        return Messages::tr("%1; records cannot be written until it can be")
            .arg(writeReason(error));
    case Kind::NoDataFileForWriting:
        return Messages::tr("No data file is open for writing");
    case Kind::RedoCannotWrite:
        return Messages::tr("Cannot write %1: %2").arg(quoted(error.path), writeReason(error));
    case Kind::RedoCannotRead:
        return Messages::tr("Cannot read %1: %2").arg(quoted(error.path), writeReason(error));
    case Kind::BackupCannotCopy:
        return Messages::tr("Cannot back up %1 to %2: %3")
            .arg(quoted(error.path), quoted(error.target), writeReason(error));
    case Kind::BackupCannotRemove:
        return Messages::tr("Cannot remove the old backup %1: %2")
            .arg(quoted(error.path), writeReason(error));
    case Kind::BackupNotMade:
        return Messages::tr("%1. Today's backup was not made; the record is written all the "
                            "same, and this is not told again today.")
            .arg(writeReason(error));
    // None means that nothing failed and gives an empty string, as does a value outside the
    // enumeration, so a caller can test for emptiness before showing anything.
    case Kind::None:
        break;
    }
    return {};
}

// Makes the sentence for a failed command. Failures below the command come in cause and are worded
// by the StoreError overload. As there, the kind decides what a field means: expected is often the
// slot number asked for, with count beside it as the number of slots the file holds, and path may
// be a web address or a drive.
QString text(const CommandError& error)
{
    using Kind = CommandError::Kind;
    switch (error.kind) {
    case Kind::NoDataFileNamed:
        return Messages::tr("No data file is named for this environment; nothing was read or "
                            "written. Choose one with ENVIRONMENT SET.");
    case Kind::DataFileNotOpen:
        return Messages::tr("Data file %1 is not open; nothing was read or written")
            .arg(quoted(error.path));
    // count is what the file holds now and expected what it held before: with 90 and 100 the text
    // says that it holds 90 slots instead of 100.
    case Kind::DataFileCut:
        return Messages::tr("Data file %1 now holds %2 slots instead of %3: another program has "
                            "changed it; nothing was read or written. Use SET DATA to open it "
                            "again.")
            .arg(quoted(error.path))
            .arg(error.count)
            .arg(error.expected);
    case Kind::DataFileReadOnly:
        return Messages::tr("Data file %1 is open read-only; nothing was written")
            .arg(quoted(error.path));
    case Kind::DataFileReplaced:
        return Messages::tr("Data file %1 was removed or replaced by another program; nothing "
                            "was written. Use SET DATA to open it again.")
            .arg(quoted(error.path));
    case Kind::DataFileInUse:
        return Messages::tr("Data file %1 is in use by another copy of FELDO ZORVAL")
            .arg(quoted(error.path));
    case Kind::DataFileNotWritable:
        return Messages::tr("Data file %1 cannot be written: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::CannotCreateDataFile:
        return Messages::tr("Cannot create data file %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::NotRegularDataFile:
        return Messages::tr("Cannot use %1 as a data file: Not a regular file")
            .arg(quoted(error.path));
    // count is the environment's number here, not an amount.
    case Kind::NoDataPathForSlot:
        return Messages::tr("Cannot set environment %1: no data file is named for it under HP "
                            "DATA FILE")
            .arg(error.count);
    case Kind::CannotDelete:
        return Messages::tr("Cannot delete %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::DeletingOpenDataFile:
        return Messages::tr("Cannot delete %1: it is the data file in use (%2).")
            .arg(quoted(error.path), error.detail);
    // The two files come from different fields, and not in the order one might expect: detail is
    // the item entry file the names were read from, path the one that is current now. Exchanging
    // them would turn the message round.
    case Kind::NamesFromAnotherFile:
        return Messages::tr("The names shown come from item entry file %1, but the current item "
                            "entry file is now %2. Nothing was saved; choose DATA RELOAD first.")
            .arg(quoted(error.detail), quoted(error.path));
    case Kind::PickTargetClosed:
        return Messages::tr("The bookmark dialog has been closed; %1 was not taken as the "
                            "bookmark file name.")
            .arg(quoted(error.path));
    case Kind::ImportTargetClosed:
        return Messages::tr("The import dialog has been closed; %1 was not taken as the file to "
                            "import.")
            .arg(quoted(error.path));
    case Kind::DriveNotReady:
        return Messages::tr("The drive %1 is not ready.").arg(quoted(error.path));
    case Kind::NoBookmarkFileName:
        return Messages::tr("Cannot write bookmark file: no file name is given in BOOKMARK "
                            "FILENAME");
    // Passes the store's sentence on unchanged. It suits causes that already tell what became of
    // the data, such as NoDataFileToWrite, whose text ends in "nothing was written";
    // StoreNothingWritten below would say that twice.
    case Kind::InStore:
        return text(error.cause);
    case Kind::StoreNothingWritten:
        return Messages::tr("%1; nothing was written").arg(text(error.cause));
    // expected is the slot asked for and count the number of slots there are. SlotGone further
    // down reads the two fields the same way.
    case Kind::NoSuchSlot:
        return Messages::tr("Data file %1 has no slot %2: it holds %3 slots; nothing is shown")
            .arg(quoted(error.path))
            .arg(error.expected)
            .arg(error.count);
    case Kind::NoAddress:
        return Messages::tr("The entry has no address to open");
    // detail is the scheme without its colon, which is added here before quoting, so "mailto" is
    // shown as "mailto:" in quotation marks. path holds the whole address.
    case Kind::SchemeRefused:
        return Messages::tr("OPEN SITE does not open %1 addresses (%2); only http, https, ftp "
                            "and file addresses are opened")
            .arg(quoted(error.detail + QLatin1Char(':')), quoted(error.path));
    case Kind::AddressInvalid:
        return Messages::tr("The address %1 names no site to open").arg(quoted(error.path));
    case Kind::OpenFailed:
        return Messages::tr("The desktop could not open %1 in a browser").arg(quoted(error.path));
    case Kind::NoEntryListed:
        return Messages::tr("No entry is listed, so there is no site to open");
    case Kind::DuplicatesNoMemory:
        return Messages::tr("Not enough memory to look for duplicates in %1 slots")
            .arg(error.count);
    case Kind::BatchNotWholeSlots:
        return Messages::tr("A batch of slots must be whole slots; nothing was written");
    case Kind::NoSlotsToWrite:
        return Messages::tr("No slots to write; nothing was written");
    case Kind::CannotReadBeforeBatch:
        return Messages::tr("Cannot read data file %1; nothing was written")
            .arg(quoted(error.path));
    case Kind::SlotGone:
        return Messages::tr("Slot %1 is no longer in data file %2 (it has %3 slots); nothing was "
                            "written")
            .arg(error.expected)
            .arg(quoted(error.path))
            .arg(error.count);
    // One sentence serves both kinds, because the user has to know the same thing: the slot no
    // longer holds what the program left there. Only the clause that names the moment differs, and
    // it is translated by itself.
    case Kind::ChangedSinceWritten:
    case Kind::ChangedSinceUndone:
        return Messages::tr("Slot %1 has been changed since %2 (by another program, or by another "
                            "copy of FELDO ZORVAL); nothing was written")
            .arg(error.expected)
            .arg(error.kind == Kind::ChangedSinceWritten ? Messages::tr("this program wrote it")
                                                         : Messages::tr("it was undone"));
    // The list's length stands for its state after the import: count is the length found, expected
    // the length the import left. Both get thousands separators from count(), the function, not
    // the field.
    case Kind::ListChangedSinceImport:
        return Messages::tr("Data file %1 holds %2 slots, not the %3 the import left; it has been "
                            "changed since (by another program, or by another copy of FELDO "
                            "ZORVAL); nothing was written")
            .arg(quoted(error.path), count(error.count), count(error.expected));
    case Kind::NotDeletedSlot:
        return Messages::tr("Slot %1 is not a deleted entry; nothing was written")
            .arg(error.expected);
    // From here to ImportCancelled the cases tell why a bookmark file could not be taken in. All
    // but this one go through importFailure(), which puts the file's name in front when path is
    // set; here there is no name to give.
    case Kind::ImportNoFileName:
        return Messages::tr("Cannot import: no file name is given");
    case Kind::ImportMissing:
        return importFailure(error, Messages::tr("No such file or directory"));
    case Kind::ImportNotRegular:
        return importFailure(error, Messages::tr("Not a regular file"));
    case Kind::ImportTooLarge:
        return importFailure(error,
                             Messages::tr("the file is larger than %1 MiB").arg(error.count));
    case Kind::ImportUnreadable:
        return importFailure(error, reason(error.systemError));
    case Kind::ImportBinary:
        return importFailure(error,
                             Messages::tr("it holds binary data, not the text of a bookmark file"));
    case Kind::ImportCharset:
        return importFailure(error, Messages::tr("it declares the character set %1, which this "
                                                 "program cannot read")
                                        .arg(quoted(error.detail)));
    case Kind::ImportTooDeep:
        return importFailure(error, Messages::tr("its elements are nested more than %1 deep, "
                                                 "which no bookmark file is")
                                        .arg(error.count));
    case Kind::ImportParserFailed:
        return importFailure(error, Messages::tr("the HTML parser ran out of memory"));
    // Two files are involved: path is the bookmark file named at the front by importFailure(),
    // detail the data file that could not be read.
    case Kind::ImportListUnreadable:
        return importFailure(error,
                             Messages::tr("Cannot read data file %1").arg(quoted(error.detail)));
    case Kind::ImportTemporary:
        return importFailure(error,
                             Messages::tr("its entries cannot be kept in the temporary folder: %1")
                                 .arg(reason(error.systemError)));
    case Kind::ImportNotReadBack:
        return importFailure(error,
                             Messages::tr("its entries cannot be read back from their temporary "
                                          "file: %1")
                                 .arg(reason(error.systemError)));
    case Kind::ImportChanged:
        return importFailure(error, Messages::tr("the file changed while it was read"));
    case Kind::ImportCancelled:
        return importFailure(error, Messages::tr("the reading was cancelled"));
    // The hand-off cases are clauses that begin in lower case, unlike the sentences around them,
    // so they read best after words that say what was attempted.
    case Kind::HandOffNoRuntime:
        return Messages::tr("XDG_RUNTIME_DIR names no private folder of this user");
    case Kind::HandOffRuntimeNotPrivate:
        return Messages::tr("the runtime folder %1 is not a private folder of this user")
            .arg(quoted(error.path));
    case Kind::HandOffFolderNotMade:
        return Messages::tr("the folder %1 cannot be made: %2")
            .arg(quoted(error.path), reason(error.systemError));
    case Kind::HandOffPathTooLong:
        return Messages::tr("the runtime folder %1 has too long a path for a socket")
            .arg(quoted(error.path));
    case Kind::HandOffNoListener:
        return Messages::tr("no copy of FELDO ZORVAL listens in the folder %1")
            .arg(quoted(error.path));
    case Kind::HandOffNotThisUser:
        return Messages::tr("the socket %1 is not held by this user").arg(quoted(error.path));
    case Kind::HandOffNotTaken:
        return Messages::tr("the program did not take the request");
    case Kind::HandOffNoAnswer:
        return Messages::tr("the program did not answer");
    case Kind::HandOffAnswerUnreadable:
        return Messages::tr("the program's answer could not be read");
    case Kind::HandOffRunning:
        return Messages::tr("another copy of FELDO ZORVAL is running in this folder");
    // The words come complete in detail; the case is listed so that the switch still names this
    // kind.
    case Kind::HandOffCannotListen:
        return error.detail;
    // cause must hold the store's report of the long line; its sentence, with the line's number
    // and the length read, follows the statement that this file was left out.
    case Kind::LineMergeLongLine:
        return Messages::tr("%1 is not merged line by line, so that no line is cut: %2")
            .arg(quoted(error.path), text(error.cause));
    case Kind::LineMergeChanged:
        return Messages::tr(
                   "%1 has changed since the merge was shown; it was not merged. Open MERGE again.")
            .arg(quoted(error.path));
    case Kind::MergeOpenListItself:
        return Messages::tr("%1 is the open list itself").arg(quoted(error.path));
    case Kind::MergeOtherUnreadable:
        return Messages::tr("Cannot read the other copy %1: %2")
            .arg(quoted(error.path), reason(error.systemError));
    // Uses the same sentence as MergeOtherUnreadable, so that only the short reason needs a
    // translation of its own. There is no system error number for this case, hence the fixed
    // words.
    case Kind::MergeOtherNotRegular:
        return Messages::tr("Cannot read the other copy %1: %2")
            .arg(quoted(error.path), Messages::tr("not a regular file"));
    case Kind::MergeUnreadable:
        return Messages::tr("The list or the other copy could not be read to the end");
    case Kind::MergeListChanged:
        return Messages::tr("The list has changed since the merge was shown; nothing was written. "
                            "Open MERGE again.");
    // count is the number of slots the merge would change. The limit itself is not given as a
    // number; the text names the setting that holds it.
    case Kind::MergeTooLarge:
        return Messages::tr("The merge would change %1 slots of the list, more than the journal "
                            "keeps to take it back (journal/records in zorval.ini); nothing was "
                            "written")
            .arg(count(error.count));
    case Kind::LinkResultsNotSaved:
        return Messages::tr("%1. The results of this run are not remembered.")
            .arg(text(error.cause));
    }
    // Reached by a kind without a case above. Unlike the StoreError overload, which returns
    // nothing there, this one falls back on whatever words the error carries.
    return error.detail;
}

QString nothingToUndo()
{
    return Messages::tr("There is no record write to undo");
}

QString nothingToRedo()
{
    return Messages::tr("There is no undone record write to redo");
}

// Names the file without its folder to keep the line short: 1,234 entries written to
// "/home/me/links.html" read as "Wrote 1,234 entries to links.html". One entry takes the singular
// word; zero takes the plural.
QString bookmarkWritten(qsizetype entries, const QString& path)
{
    // fileName() is empty for a path that ends in a slash; the whole path is shown then, so that
    // the sentence never ends in "to".
    const QString name = QFileInfo(path).fileName();
    return Messages::tr("Wrote %1 %2 to %3")
        .arg(QLocale(QLocale::English).toString(qlonglong(entries)),
             entries == 1 ? Messages::tr("entry") : Messages::tr("entries"),
             name.isEmpty() ? path : name);
}

QString slotWritten(const QString& command, int slot)
{
    return Messages::tr("%1: slot %2 is written").arg(command).arg(slot);
}

QString slotDeleted(int slot)
{
    return Messages::tr("RECORD DELETE: slot %1 is deleted").arg(slot);
}

// The order of the tests decides the wording. RESTORE comes first because bringing an entry back
// is its whole purpose. deletedNow comes before RECORD REDO, so that redoing a deletion reads "is
// deleted again" and not "is written again". What is left, such as undoing a change, reads "is
// back as it was". The command is compared with English names, so it must be passed untranslated.
QString slotWrittenBack(const QString& command, int slot, bool deletedNow)
{
    if (command == QLatin1String("RESTORE"))
        return Messages::tr("%1: slot %2 is live again").arg(command).arg(slot);
    if (deletedNow)
        return Messages::tr("%1: slot %2 is deleted again").arg(command).arg(slot);
    if (command == QLatin1String("RECORD REDO"))
        return Messages::tr("%1: slot %2 is written again").arg(command).arg(slot);
    return Messages::tr("%1: slot %2 is back as it was").arg(command).arg(slot);
}

// A command other than RECORD REDO is told as taking the import back, so pass only the commands
// that do one or the other.
QString importWrittenBack(const QString& command)
{
    if (command == QLatin1String("RECORD REDO"))
        return Messages::tr("%1: the import is written again").arg(command);
    return Messages::tr("%1: the import is taken back").arg(command);
}

QString readOnlyInUse()
{
    return Messages::tr("Read only: another copy of the program has this list open");
}

QString readOnlyNotWritable(const QString& path, int systemError)
{
    // Zero means that no system error is known. Without this test the text would end in the
    // system's wording for "no error", which contradicts the rest of the sentence.
    if (systemError == 0)
        return Messages::tr("Read only: data file %1 cannot be written").arg(quoted(path));
    return Messages::tr("Read only: data file %1 cannot be written (%2)")
        .arg(quoted(path), reason(systemError));
}

// Tells of a data file whose length is no multiple of the 384 bytes of a slot, and gives an empty
// string when there is nothing to tell: an empty file, a negative length or whole slots only. The
// bytes left over are either outside the slots or the beginning of the last one, and the two cases
// need different words.
QString dataFileTail(const QString& path, qint64 length)
{
    const qint64 rest = length % 384;
    if (length <= 0 || rest == 0)
        return QString();
    // DataFile decides whether the rest counts as a slot, so the message agrees with the number of
    // slots used elsewhere. For 1,000 bytes the rest is 232. A count of 2 covers 768 bytes, fewer
    // than 1,000, so the last 232 fill no slot; a count of 3 covers 1,152, so slot 3 holds only
    // 232 of its bytes. The 64-bit type keeps the product from overflowing for a long file.
    const qint64 whole = DataFile::slotCountForLength(length);
    if (whole * 384 < length)
        return Messages::tr("Data file %1: the last %2 bytes fill no slot; they are kept as "
                            "they are and not shown")
            .arg(quoted(path))
            .arg(rest);
    return Messages::tr("Data file %1: slot %2 holds only %3 of its 384 bytes; it reads as "
                        "filled up with spaces")
        .arg(quoted(path))
        .arg(whole)
        .arg(rest);
}

// storageNote() puts its remarks on separate lines, which suits a tooltip; here they are joined
// into one line to fit into a sentence.
QString droppedNotStoredWhole(const QString& note)
{
    QString line = note;
    line.replace(QLatin1Char('\n'), Messages::tr("; "));
    return Messages::tr("The dropped address will not be stored as shown: %1").arg(line);
}

// The sample folder goes in without quotation marks because it is part of a command to be typed,
// while the first folder is only named. The line break and the indent before "cp" set the command
// apart and should survive translation.
QString noProgramFiles(const QString& folder, const QString& sampleFolder)
{
    return Messages::tr("The folder %1 holds none of FELDO ZORVAL's files (env.dat, the item "
                        "entry files, a data file), so it starts with an empty list.\n\n"
                        "To start with the sample list, run zorval-desktop, which works in "
                        "its own folder seeded with the sample, or copy the sample files here "
                        "first:\n    cp %2/* .\n\nThe program works in the folder it is started "
                        "in.")
        .arg(quoted(folder), sampleFolder);
}

// The one place the version is read from; the about box and the command line both ask here, so
// they cannot disagree.
QString programVersion()
{
    return QStringLiteral(ZORVAL_VERSION);
}

QString manualMissing()
{
    return Messages::tr("The manual is not installed; \"man zorval\" describes the program");
}

// The text is HTML, so each value is escaped before it goes in: a folder called "a<b" would
// otherwise be read as the start of a tag and vanish from the box. An empty data file name is
// shown as "none". Markup added to a translation is kept, as the template itself is not escaped.
QString aboutText(const QString& folder, const QString& dataFile)
{
    return Messages::tr("<p><b>FELDO ZORVAL</b> %1</p>"
                        "<p>A personal list of web sites.</p>"
                        "<p>MIT licence. Home page: "
                        "<a href=\"https://feldo-zorval.org/\">https://feldo-zorval.org/</a></p>"
                        "<p>Working folder: %2<br>Data file: %3</p>")
        .arg(programVersion().toHtmlEscaped(), folder.toHtmlEscaped(),
             dataFile.isEmpty() ? Messages::tr("none") : dataFile.toHtmlEscaped());
}

// Printed before any translation is loaded: English only.
QString commandLineHelp(const QString& program)
{
    // The options and file names are plain text that nothing here checks against the code that
    // handles them, so a new option has to be added in both places. The spaces line the
    // descriptions up in a terminal's fixed-width type.
    return QStringLiteral(
               "Usage: %1 [--lang en|ja] [--help] [--version]\n"
               "\n"
               "FELDO ZORVAL keeps a personal list of web sites. It works in the current "
               "folder:\n"
               "env.dat, the item entry files env001.zvl to env008.zvl and the data "
               "files they name.\n"
               "zorval-desktop starts it in ~/.local/share/zorval, seeded with the "
               "sample list.\n"
               "\n"
               "  --lang LANG  English (en) or Japanese (ja) for this run\n"
               "  --help       print this help and exit\n"
               "  --version    print the version and exit\n"
               "  zorval:add?url=ADDRESS&title=NAME\n"
               "               a link from the browser: the copy running in this folder fills\n"
               "               ADDRESS and HP NAME with it (nothing is written before APPEND)\n"
               "\n"
               "See man zorval; zorval-cli is the same list from a shell (man zorval-cli).\n")
        .arg(program);
}

// Ends in a line break because it is meant to be printed as it is, and stays in English like the
// help text above.
QString versionLine()
{
    return QStringLiteral("FELDO ZORVAL %1\n").arg(programVersion());
}

// The English locale is named outright, so 1234567 is "1,234,567" whatever the system's own
// settings are. Several functions below have a local variable called count, which hides this
// function inside them.
QString count(qint64 n)
{
    return QLocale(QLocale::English).toString(qlonglong(n));
}

namespace {

// "21", "21 and 40", "21, 40 and 77", "21, 40, 77, 80, 93 and 6 more".
QString numberList(const std::vector<qint64>& numbers)
{
    // At most this many numbers are written out, so that a badly damaged journal does not fill the
    // window. With eleven numbers the first five are listed and the sixth part reads "6 more".
    constexpr size_t Shown = 5;
    QStringList parts;
    for (size_t i = 0; i < numbers.size() && i < Shown; ++i)
        parts.append(count(numbers[i]));
    if (numbers.size() > Shown)
        parts.append(Messages::tr("%1 more").arg(count(qint64(numbers.size() - Shown))));
    // A single number is returned alone; the general form below would put an "and" with nothing
    // before it in front of it.
    if (parts.size() == 1)
        return parts.first();
    // The last part is taken off so that "and" can stand before it, whether it is a number or the
    // "more" part. The list must not be empty here, which holds because safetyOpening() asks only
    // when two or more records are damaged.
    const QString last = parts.takeLast();
    return Messages::tr("%1 and %2").arg(parts.join(Messages::tr(", ")), last);
}

// Describes one slot for the message about a repair. Whether it is deleted is asked of the raw
// bytes, not of the decoded record. The texts are trimmed because a slot's fields are filled up
// with spaces, and a name that is blank after that is left out together with its brackets.
QString slotHolds(const QByteArray& bytes)
{
    const SiteRecord record = slot::decode(bytes.constData(), bytes.size());
    const QString address = quoted(record.address.trimmed());
    const QString name = record.hp_name.trimmed();
    const bool deleted = slot::bytesDeleted(bytes.constData(), bytes.size());
    if (name.isEmpty())
        return deleted ? Messages::tr("a deleted entry %1").arg(address)
                       : Messages::tr("the entry %1").arg(address);
    // Address and name go in with one call: an address often holds something like "%20", which a
    // second arg() could take for a place marker.
    return deleted ? Messages::tr("a deleted entry %1 (%2)").arg(address, name)
                   : Messages::tr("the entry %1 (%2)").arg(address, name);
}

} // namespace

// Collects what the user should know after a data file and its journal were opened, in the order
// in which it is told: the journal set aside, its unread beginning, its damaged records, its cut
// end, then the repair of the data file. The tests do not exclude each other, so several lines may
// come back; an empty list means that there is nothing to tell.
QStringList safetyOpening(const SafetyOpening& opening)
{
    QStringList told;
    const journal::OpenReport& report = opening.journal;
    const QString journal = quoted(opening.journalPath);
    if (!opening.setAsideTo.isEmpty())
        told.append(Messages::tr("The journal %1 does not match the data file (it came from "
                                 "another copy of it, or from another program): it was not "
                                 "applied, but moved to %2, and a new journal was begun.")
                        .arg(journal, quoted(opening.setAsideTo)));
    // bound is the number of bytes the journal is read to and skipped the bytes before the part
    // that was read. The last sentence matters most to the user, as older writes can no longer be
    // undone from here.
    if (report.skipped > 0)
        told.append(
            Messages::tr("The journal %1 is %2 bytes long, more than the %3 bytes it is "
                         "read to: only its end was read, and the %4 bytes before it were "
                         "set aside. RECORD UNDO reaches back to the records found there.")
                .arg(journal, count(report.fileSize), count(report.bound), count(report.skipped)));
    // One damaged record has a sentence of its own, since the verb changes as well as the number.
    // positions is the total the record numbers are counted against, so a reader can tell how far
    // back the damage lies.
    if (report.damaged.size() == 1)
        told.append(Messages::tr("The journal %1: record %2 of %3 is damaged and was skipped; %4 "
                                 "later records kept.")
                        .arg(journal, count(report.damaged.front()), count(report.positions),
                             count(report.laterKept)));
    else if (report.damaged.size() > 1)
        told.append(Messages::tr("The journal %1: records %2 of %3 are damaged and were skipped; "
                                 "%4 later records kept.")
                        .arg(journal, numberList(report.damaged), count(report.positions),
                             count(report.laterKept)));
    // A last record cut short is the write that was stopped; a repair below tells of it too.
    if (report.cutShort > 0 && opening.repair == SafetyOpening::Repair::None)
        told.append(Messages::tr("The journal %1 ended in a record cut short (%2 bytes of a write "
                                 "that was stopped); it was dropped.")
                        .arg(journal, count(report.cutShort)));
    using Repair = SafetyOpening::Repair;
    const QString entries = count(opening.entries);
    switch (opening.repair) {
    case Repair::None:
        break;
    // An empty slotNow means that the slot did not exist before the stopped write: it was being
    // appended, so the file was cut back and there is no content to describe. Otherwise the slot's
    // old content is told. That description is inserted last, so that a "%20" in its address is
    // not replaced by a later arg().
    case Repair::SlotPutBack:
        told.append(opening.slotNow.isEmpty()
                        ? Messages::tr("Slot %1 was half written when FELDO ZORVAL stopped; it was "
                                       "being added at the end, and the file was cut back to its "
                                       "length before that write.")
                              .arg(opening.slot)
                        : Messages::tr("Slot %1 was half written when FELDO ZORVAL stopped; it was "
                                       "put back as it was before that write and holds %2.")
                              .arg(opening.slot)
                              .arg(slotHolds(opening.slotNow)));
        break;
    // In the three batch cases the step that was stopped is taken back, which leaves different
    // files: without the import after a stopped import or redo, with the import after a stopped
    // undo. That is why the undo case states that the import is still there and can be undone.
    case Repair::BatchTakenBack:
        told.append(Messages::tr("The import of %1 entries was interrupted and has been taken "
                                 "back.")
                        .arg(entries));
        break;
    case Repair::BatchUndoTakenBack:
        told.append(Messages::tr("RECORD UNDO of the import of %1 entries was interrupted; the "
                                 "import is in the file as it was, and RECORD UNDO can take it "
                                 "back.")
                        .arg(entries));
        break;
    case Repair::BatchRedoTakenBack:
        told.append(Messages::tr("RECORD REDO of the import of %1 entries was interrupted and has "
                                 "been taken back.")
                        .arg(entries));
        break;
    }
    return told;
}

QString handOffRequestUnreadable()
{
    return Messages::tr("the request could not be read");
}

// Builds the line about a finished merge. With 12 conflicts that all kept both entries it ends in
// ", 12 conflicts kept both"; with 5 of the 12 it ends in ", 12 conflicts (5 kept both)". Without
// conflicts the ending is left off and keptBoth is not looked at. Singular and plural are separate
// strings because the numbers go in as text with separators, from which tr() could not choose a
// form.
QString mergeSummary(int fromOurs, int fromTheirs, int conflicts, int keptBoth)
{
    QString text = Messages::tr("%1 from this list, %2 from the other copy")
                       .arg(count(fromOurs), count(fromTheirs));
    if (conflicts > 0) {
        if (keptBoth == conflicts)
            text += (conflicts == 1 ? Messages::tr(", %1 conflict kept both")
                                    : Messages::tr(", %1 conflicts kept both"))
                        .arg(count(conflicts));
        else
            text += (conflicts == 1 ? Messages::tr(", %1 conflict (%2 kept both)")
                                    : Messages::tr(", %1 conflicts (%2 kept both)"))
                        .arg(count(conflicts), count(keptBoth));
    }
    return text;
}

QString backupInProgress()
{
    return Messages::tr("Making today's backup of the data file...");
}

namespace {

// A count as the number a plural form is chosen by.
int pluralCount(qsizetype n)
{
    // tr() takes its number as an int, while a qsizetype can be larger. Converting 3,000,000,000
    // directly could give a negative number and with it a wrong plural form; held to the range it
    // becomes INT_MAX, which still counts as many. The number shown normally comes from grouped()
    // and keeps its real value.
    return int(std::clamp<qsizetype>(n, 0, INT_MAX));
}

// Counts of entries with thousands separators, as "1,234".
QString grouped(qsizetype n)
{
    // The format is the same as that of count(); change both together, or numbers will look
    // different from one message to the next.
    return QLocale(QLocale::English).toString(qlonglong(n));
}

// Between the items of a list in a sentence.
QString listSeparator()
{
    // The second argument tells translators where the comma is used and gives it an entry of its
    // own, apart from the plain ", " in numberList(). A language with another list mark can then
    // change this one alone.
    return Messages::tr(", ", "between the items of a list");
}

} // namespace

// The plural form follows entries, the number that stands next to the noun, not hits: one hit
// among many still reads "1 of 1,234 entries". The text has no %n, so the number passed to tr()
// only selects the form.
QString findCount(qsizetype hits, qsizetype entries)
{
    return Messages::tr("%1 of %2 entries", nullptr, pluralCount(entries))
        .arg(grouped(hits), grouped(entries));
}

QString findCountSoFar(qsizetype hits, qsizetype entries)
{
    return Messages::tr("%1 of %2 entries so far, still searching...", nullptr,
                        pluralCount(entries))
        .arg(grouped(hits), grouped(entries));
}

// The part after the colon is made by findCount(), so it is worded like a search result: 3 groups
// with 7 members in a list of 1,200 read "3 groups of the same address: 7 of 1,200 entries".
// members counts the entries in all groups together.
QString duplicatesCount(qsizetype groups, qsizetype members, qsizetype entries)
{
    const QString count = findCount(members, entries);
    if (groups == 1)
        return Messages::tr("%1 group of the same address: %2").arg(grouped(groups), count);
    return Messages::tr("%1 groups of the same address: %2", nullptr, pluralCount(groups))
        .arg(grouped(groups), count);
}

QString importPrompt()
{
    return Messages::tr("Type the name of a bookmark file and press Enter.");
}

// Sums up a bookmark file before anything is written. A tally of 10 in total with 7 new, 3 already
// in the list and 7 to write reads "10 entries (...): 7 new, 3 already in the list. 7 will be
// written.", with the encoding in the brackets. The parts are not checked against the total, so
// the tally has to be consistent when it comes in.
QString importSummary(const ImportTally& tally)
{
    // A file without bookmarks needs its own sentence: each part would be left out below, and the
    // list after the colon would be empty.
    if (tally.total == 0)
        return Messages::tr("%1 (%2): no bookmarks in this file.").arg(tally.file, tally.encoding);
    QStringList parts;
    // Drops the kinds that did not occur, so that the line names only what the user has to think
    // about. The order of the calls is the order in the sentence.
    const auto part = [&](int n, const QString& what) {
        if (n > 0)
            parts.append(what);
    };
    part(tally.fresh, Messages::tr("%n new", nullptr, tally.fresh));
    part(tally.inList, Messages::tr("%n already in the list", nullptr, tally.inList));
    part(tally.longAddress,
         Messages::tr("%n with an address longer than 120 bytes", nullptr, tally.longAddress));
    part(tally.notAnAddress, Messages::tr("%n not an address", nullptr, tally.notAnAddress));
    part(tally.unmappable,
         Messages::tr("%n with characters Shift-JIS cannot hold", nullptr, tally.unmappable));
    part(tally.namesCut,
         Messages::tr("%n with the name cut to 120 bytes", nullptr, tally.namesCut));
    // tr() has already put the total in for %n. The first arg() fills %1 and %2 together, which
    // leaves %3 as the lowest marker for the number to be written.
    return Messages::tr("%n entries (%1): %2. %3 will be written.", nullptr, tally.total)
        .arg(tally.encoding, parts.join(listSeparator()))
        .arg(tally.written);
}

// Two reasons for refusing a scheme: it runs a script, or, for every other scheme passed in, it
// carries content. The comparison minds upper and lower case, so the scheme must come in lower
// case to get the first wording. Ask only about schemes that are refused; one that is kept has
// importKeptScheme().
QString importRefusedScheme(const QString& scheme)
{
    const bool script =
        scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript");
    return (script ? Messages::tr("%1: RUNS A SCRIPT, NOT AN ADDRESS")
                   : Messages::tr("%1: EMBEDS CONTENT, NOT AN ADDRESS"))
        .arg(scheme);
}

QString importKeptScheme(const QString& scheme)
{
    return Messages::tr("%1: KEPT, OPEN SITE DOES NOT OPEN IT").arg(scheme);
}

QString importFolderUnmappable()
{
    return Messages::tr("CHARACTERS SHIFT-JIS CANNOT HOLD IN THE FOLDER PATH");
}

QString importReadAgain(const QString& summary)
{
    return Messages::tr("The list has changed since the preview was read; it is read again. %1")
        .arg(summary);
}

// Zero has a sentence of its own that gives the reason and does not name the file; otherwise %n is
// replaced by tr() and the file goes in afterwards.
QString importWritten(int written, const QString& file)
{
    return written == 0
               ? Messages::tr("No entry was written: none is chosen.")
               : Messages::tr("%n entries of %1 were written.", nullptr, written).arg(file);
}

QString importNotReadBack(int systemError)
{
    return Messages::tr("Some imported entries could not be read back from their temporary file "
                        "(%1) and were written as deleted slots.")
        .arg(reason(systemError));
}

// %p is the mark a QProgressBar replaces with the percentage by itself, so it must reach the bar
// untouched and a translation has to keep it.
QString importReading()
{
    return Messages::tr("READING %p%");
}

QString linkCheckQuestion(int addresses)
{
    return Messages::tr("This contacts every site in the list (%n addresses). Go on?", nullptr,
                        addresses);
}

QString linkSkipRecent(int entries, int days)
{
    return Messages::tr("Skip the %n entries checked in the last %1 days", nullptr, entries)
        .arg(days);
}

QString linkChecking(int addresses, const QString& dataPath)
{
    return Messages::tr("Checking %n addresses of %1", nullptr, addresses).arg(quoted(dataPath));
}

// A stopped run needs both numbers: 40 of 100 reads "Stopped after 40 of 100 addresses." A
// finished run tells the total alone and does not look at done. In both, the plural form follows
// the total.
QString linkRunEnd(bool stopped, int done, int total)
{
    return stopped ? Messages::tr("Stopped after %1 of %n addresses.", nullptr, total).arg(done)
                   : Messages::tr("Done: %n addresses checked.", nullptr, total);
}

// The pairs are told in the order given, those with a count of zero included, so the caller
// decides what is listed and in which order. The loop's count hides the function of that name, and
// the numbers appear without thousands separators.
QString linkSummary(const QList<std::pair<QString, int>>& counts)
{
    QStringList parts;
    for (const auto& [outcome, count] : counts)
        parts << Messages::tr("%1 %2", "an outcome of the link check and its count")
                     .arg(outcome)
                     .arg(count);
    return Messages::tr("In the list: %1.").arg(parts.join(listSeparator()));
}

// This and the two functions after it are not passed through tr(): the outcome has the same words
// in every language, so a stored or compared text does not depend on the language the program runs
// in.
QString linkNotFollowedScheme(const QString& scheme)
{
    return QStringLiteral("not followed: %1:").arg(scheme);
}

QString linkNotFollowedLocal(const QString& host)
{
    return QStringLiteral("not followed: %1 is a local address").arg(host);
}

QString linkNotFollowedNoHost()
{
    return QStringLiteral("not followed: no host name");
}

// Tells what would be lost if a text were stored: bytes beyond the field's width, characters the
// code page lacks, or both, one line for each. An empty result means that the text is stored as
// typed, so it also serves as the test for whether to warn.
QString storageNote(const storability::Result& result)
{
    QStringList lines;
    // The length is counted in bytes of code page 932, not in characters, and one Japanese
    // character usually takes two. A text of 130 bytes in a field 120 wide reads "130 bytes in
    // code page 932: only the first 120 are stored".
    if (result.tooLong())
        lines << Messages::tr("%1 bytes in code page 932: only the first %2 are stored")
                     .arg(result.bytes)
                     .arg(result.width);
    if (!result.lost.isEmpty()) {
        // A long list names the first few, so the tooltip stays one readable line.
        constexpr qsizetype named = 8;
        const QStringList& lost = result.lost;
        // A single character has its own sentence because the verb changes, and because the list
        // form below would have nothing to put before "and".
        if (lost.size() == 1) {
            lines << Messages::tr("%1 cannot be stored and is written as ?").arg(lost.first());
        } else {
            // Up to eight characters are all named, with "and" before the last: three give "a, b
            // and c". From nine on the first eight are named and the rest are counted, so eleven
            // end in "and 3 more". Here the number given to tr() is also the one shown, through
            // %n.
            const QString names =
                lost.size() <= named
                    ? Messages::tr("%1 and %2", "the characters that cannot be stored")
                          .arg(lost.mid(0, lost.size() - 1).join(listSeparator()), lost.last())
                    : Messages::tr("%1 and %n more", "the characters that cannot be stored",
                                   pluralCount(lost.size() - named))
                          .arg(lost.mid(0, named).join(listSeparator()));
            lines << Messages::tr("%1 cannot be stored and are written as ?").arg(names);
        }
    }
    return lines.join(u'\n');
}

QString languageAtNextStart(const QString& language)
{
    return Messages::tr("FELDO ZORVAL speaks %1 from its next start.").arg(language);
}

QString settingsNotSaved(const QString& path)
{
    return Messages::tr("Cannot save the settings in %1; the choice is not kept").arg(quoted(path));
}

QString deletedEntryCell(const QString& text)
{
    return Messages::tr("deleted: %1").arg(text);
}

// The reason comes ready-worded from the caller and stands between a colon and a semicolon, so it
// should be a clause without a full stop.
QString copyNotMoved(const QString& copy, const QString& folder, const QString& why)
{
    return Messages::tr("The other copy %1 could not be moved to %2: %3; it stays where it is")
        .arg(quoted(copy), quoted(folder), why);
}

// Sums up one file merged line by line: 3 lines taken and 1 kept read "env.dat: 3 lines from the
// other copy, 1 differing line kept from this list". The number of lines taken is told even when
// it is zero, the number kept only when there are some.
QString lineMergeSummary(const QString& file, int fromTheirs, int keptOurs)
{
    QString text = (fromTheirs == 1 ? Messages::tr("%1: %2 line from the other copy")
                                    : Messages::tr("%1: %2 lines from the other copy"))
                       .arg(file, grouped(fromTheirs));
    if (keptOurs > 0)
        text += (keptOurs == 1 ? Messages::tr(", %1 differing line kept from this list")
                               : Messages::tr(", %1 differing lines kept from this list"))
                    .arg(grouped(keptOurs));
    return text;
}

// The counterpart of lineMergeSummary() before the merge: lines where the user has a choice, then
// those filled without asking because this list has nothing there. The second part is left off
// when there are none.
QString lineMergeOffer(const QString& file, int toChoose, int filled)
{
    QString text = (toChoose == 1 ? Messages::tr("%1: %2 line to choose")
                                  : Messages::tr("%1: %2 lines to choose"))
                       .arg(file, grouped(toChoose));
    if (filled > 0)
        text += (filled == 1 ? Messages::tr(", %1 line empty here taken from the other copy")
                             : Messages::tr(", %1 lines empty here taken from the other copy"))
                    .arg(grouped(filled));
    return text;
}

// The offers, each made for one file, are separated by semicolons because an offer may hold a
// comma itself, before its count of filled lines. That separator has its own entry for
// translators, apart from the one in droppedNotStoredWhole().
QString lineMergeLead(const QStringList& offers)
{
    return Messages::tr("Lines of the other copies of the category and environment files: %1. "
                        "Enter keeps this list's line wherever the two differ.")
        .arg(offers.join(Messages::tr("; ", "between the files of the line merge")));
}

QString mergeWhileHeld(const QString& path)
{
    return Messages::tr("The program has %1 open; merge in its MERGE window (FILE MERGE FILE…)")
        .arg(quoted(path));
}

// For a merge from the shell, where nobody can be asked about each conflict. Zero would read as a
// refusal without a cause, so ask for this text only when there is at least one. The option is
// named inside the translated string and must stay as it is typed.
QString mergeConflictsNotWritten(int conflicts)
{
    return (conflicts == 1
                ? Messages::tr("%1 conflict; nothing was written. Give --keep-both to keep both "
                               "entries of each, as Enter does in MERGE")
                : Messages::tr("%1 conflicts; nothing was written. Give --keep-both to keep both "
                               "entries of each, as Enter does in MERGE"))
        .arg(grouped(conflicts));
}

} // namespace messages
