#pragma once

#include <QString>
#include <memory>

// What went wrong in the store, as data: which file, which slot, the system's error. The store
// never writes the sentence; commands/messages.h does.
struct StoreError {
    enum class Kind {
        NoDataFileOpen,     // a read of the open data file with none open
        CannotRead,         // `path` could not be read: `systemError`
        ReadNotRegular,     // `path`, to be read, names a folder, a FIFO or a device
        ReplacedBeforeRead, // `path` no longer names the open file; nothing was read
        NoSuchSlot,         // slot `slot` of `path` is not there to read
        SlotCutSinceOpened, // slot `slot` of `path` is past its end since it was opened
        ShorterWhileRead,   // `path` became shorter while it was read
        // The link check results file `path` cannot be used; every entry reads as not checked.
        LinksNotRegular, // it names a folder, a FIFO or a device
        LinksLink,       // it is a symbolic link
        LinksTooLarge,   // it is larger than `count` MiB
        LinksUnreadable, // it could not be read: `systemError`
        LinksDamaged,    // its lines or its checksum are not as this program writes them
        // A bookmark file read for IMPORT BOOKMARK (`path` empty: the reader knows no file).
        BookmarkBinary,       // it holds binary data (NUL bytes outside UTF-16)
        BookmarkCharset,      // it declares the character set `detail`, which is not read
        BookmarkTooDeep,      // it nests its elements more than `count` deep
        BookmarkParserFailed, // the HTML parser ran out of memory
        // A text file of the program's (`file` says which) at `path`.
        TextNoFileName,     // it is to be written and no file name is given
        TextCannotWrite,    // it could not be written: `why` says why
        TextCannotRead,     // it could not be read: `detail` is the system's reason
        TextReadDirectory,  // it, to be read, is a folder
        TextReadNotRegular, // it, to be read, is a FIFO or a device
        TextLongLines,      // read, but line `slot` and `count` - 1 more lines were cut short
        NoItemFileNamed,    // the environment names no item entry file
        // A bookmark file written by GENERATE.
        BookmarkNoFileName,  // no file name is given
        BookmarkCannotWrite, // `path` could not be written: `why` says why
        // The data file at `path`.
        DataFileNotNamed,            // it is to be opened and the environment names none
        DataFileCannotOpen,          // it could not be opened: `why` says why
        DataFileOpenedReadOnly,      // it was opened read-only, as it cannot be written: `why`
        DataFileOpenedInUse,         // it was opened read-only: another copy of the program has it
        SlotPastEnd,                 // slot `slot` is not there to read: it has `count` slots
        NoDataFileToWrite,           // a write with no data file open; nothing was written
        DataFileReadOnly,            // a write refused: it is open read-only because of `why`
        DataFileReplacedBeforeWrite, // it no longer names the open file; nothing was written
        CannotWrite,                 // it could not be written: `why` says why
        CannotWriteNothingWritten,   // the same, and it is as it was
        CannotWriteNotPutBack,       // the same, and it could not be put back as it was
        CannotWriteSlotTorn,         // the same, and slot `slot` may hold part of the new record
        SlotNotWhole,                // slot `slot` is not written: `count` bytes are not a slot
        SlotBeyondLimit,             // slot `slot` is not written: past the `count` slots numbered
        SlotBeyondEnd,               // slot `slot` is not written: the file has `count` slots
        CannotWriteSlot,             // slot `slot` cannot be put back
        System,                      // the system's words for `systemError`, alone
        // The journal at `path`.
        JournalCannotOpen,     // it could not be opened: `why` says why
        JournalCannotWrite,    // it could not be written: `why` says why
        JournalCannotRewrite,  // it could not be written again (`systemError`); it stays as it is
        NoJournalOpen,         // a write with no journal open
        JournalCannotSetAside, // it could not be moved aside: `systemError`
        JournalUnusable,       // `inner`: records cannot be written until the journal can be
        NoDataFileForWriting,  // a journal asked for with no data file open for writing
        // The file beside the journal that keeps what an undo of an import cut off, at `path`.
        RedoCannotWrite, // it could not be written: `why` says why
        RedoCannotRead,  // it could not be read: `why` says why
        // The day's backups.
        BackupCannotCopy,   // `path` could not be copied to `target`: `why` says why
        BackupCannotRemove, // the old backup `path` could not be removed: `systemError`
        BackupNotMade,      // `inner`: the day's backup was not made; the write went on
        None,               // nothing went wrong
    };
    enum class File { Environment, ItemEntry, LinkResults };
    // Why a file could not be put in place of another (see ReplaceFile).
    enum class Why {
        Detail,             // `detail` is the system's reason
        System,             // `systemError` is
        SymbolicLink,       // the target is a symbolic link, which is not followed
        Directory,          // the target is a folder
        NotRegular,         // the target is a FIFO, a socket or a device
        NotOpen,            // nothing was opened to write
        NotWritten,         // the device took no bytes and gave no reason
        OutOfMemory,        // no memory for the buffers
        NoDataFile,         // there are entries to write and no data file is open
        SlotMissing,        // the data file `detail` ends before its slot `slot`
        EntryTooLong,       // an entry line is longer than the writer's buffer holds
        TooManySlots,       // the file holds more than `count` slots, the most the program numbers
        InUse,              // another copy of the program holds the file
        NoSlots,            // a batch of no slots to write
        AtMostSlots,        // the write would make more than `count` slots
        HardLink,           // the file has another name
        NameTaken,          // another file of that name appeared
        NoDataFileOpen,     // no data file is open
        ShorterThanJournal, // the data file is shorter than the journal says
        WrongLength,        // the file is `length` bytes long instead of `expectedLength`
        FolderIsLink,       // the folder `detail` is a symbolic link
        NotAFolder,         // `detail` is not a folder
        Inner,              // `inner` says why, as a sentence of its own
    };

    Kind kind = Kind::CannotRead;
    QString path;
    int slot = 0;
    int systemError = 0;
    int count = 0;
    QString detail;
    File file = File::Environment;
    Why why = Why::Detail;
    QString target;    // a second file: where a backup or a journal set aside goes
    qint64 length = 0; // WrongLength
    qint64 expectedLength = 0;
    std::shared_ptr<const StoreError> inner; // Why::Inner, JournalUnusable, BackupNotMade

    static StoreError about(Kind kind, const QString& path, int systemError = 0, int slot = 0)
    {
        StoreError error;
        error.kind = kind;
        error.path = path;
        error.slot = slot;
        error.systemError = systemError;
        return error;
    }
    // `kind` about `path`, `why` the reason.
    static StoreError because(Kind kind, const QString& path, Why why, int systemError = 0)
    {
        StoreError error = about(kind, path, systemError);
        error.why = why;
        return error;
    }
    // `kind`, what went wrong first being `cause`.
    static StoreError around(Kind kind, const StoreError& cause, const QString& path = {})
    {
        StoreError error = about(kind, path);
        error.why = Why::Inner;
        error.inner = std::make_shared<const StoreError>(cause);
        return error;
    }
};
