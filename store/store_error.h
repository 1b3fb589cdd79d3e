#pragma once

#include <QString>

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
        LinksUnreadable, // it could not be read: `detail` is the system's reason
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
        None,                // nothing went wrong
    };
    enum class File { Environment, ItemEntry, LinkResults };
    // Why a file could not be put in place of another (see ReplaceFile).
    enum class Why {
        Detail,       // `detail` is the system's reason
        System,       // `systemError` is
        SymbolicLink, // the target is a symbolic link, which is not followed
        Directory,    // the target is a folder
        NotRegular,   // the target is a FIFO, a socket or a device
        NotOpen,      // nothing was opened to write
        NotWritten,   // the device took no bytes and gave no reason
        OutOfMemory,  // no memory for the buffers
        NoDataFile,   // there are entries to write and no data file is open
        SlotMissing,  // the data file `detail` ends before its slot `slot`
        EntryTooLong, // an entry line is longer than the writer's buffer holds
    };

    Kind kind = Kind::CannotRead;
    QString path;
    int slot = 0;
    int systemError = 0;
    int count = 0;
    QString detail;
    File file = File::Environment;
    Why why = Why::Detail;

    static StoreError about(Kind kind, const QString& path, int systemError = 0, int slot = 0)
    {
        return StoreError{kind, path, slot, systemError, 0, {}, File::Environment, Why::Detail};
    }
};
