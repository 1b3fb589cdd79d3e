#pragma once

#include "store/store_error.h"

#include <QString>

// Why a command did nothing, as data: what went wrong and with which file. The sentence the user
// reads is composed from it in one place (commands/messages.h).
struct CommandError {
    enum class Kind {
        NoDataFileNamed,       // the environment names no data file
        DataFileNotOpen,       // `path`: its opening failed (told then)
        DataFileCut,           // `path` holds `count` slots instead of `expected`
        DataFileReadOnly,      // `path` is open read-only
        DataFileReplaced,      // `path` no longer names the open file: removed or replaced
        DataFileInUse,         // `path` is held by another copy of the program
        DataFileNotWritable,   // `path` cannot be written: `systemError`
        CannotCreateDataFile,  // `path` could not be made: `systemError`
        NotRegularDataFile,    // `path` names a folder, a FIFO or a device
        NoDataPathForSlot,     // environment `count` names no data file
        CannotDelete,          // `path` could not be deleted: `systemError`
        DeletingOpenDataFile,  // `path` is the data file in use, opened as `detail`
        NamesFromAnotherFile,  // DATA SAVE: item_file is `path`, the names shown come from `detail`
        PickTargetClosed,      // the bookmark dialog closed before `path` was picked for it
        ImportTargetClosed,    // the import dialog closed before `path` was picked for it
        DriveNotReady,         // the drive `path` cannot be read
        NoBookmarkFileName,    // GENERATE with an empty BOOKMARK FILENAME
        InStore,               // the store reported a failure: `cause` says what happened
        StoreNothingWritten,   // the store's `cause`, before a write, so nothing was written
        NoSuchSlot,            // `path` holds `count` slots, and slot `expected` was asked for
        NoAddress,             // OPEN SITE: the entry has no address
        SchemeRefused,         // OPEN SITE: `path` is an address of the scheme `detail`
        AddressInvalid,        // OPEN SITE: `path` names no site
        OpenFailed,            // OPEN SITE: the desktop could not open the address `path`
        NoEntryListed,         // OPEN SITE in FIND: no entry is listed
        DuplicatesNoMemory,    // DUPLICATES: no memory for the table of `count` slots
        BatchNotWholeSlots,    // a batch of slots whose bytes are not whole slots
        NoSlotsToWrite,        // a batch of less than no slots
        CannotReadBeforeBatch, // `path` could not be read before a batch; nothing was written
        SlotGone,              // `path` holds `count` slots; the journal's slot `expected` is past
        ChangedSinceWritten,   // slot `expected` of `path` no longer holds what was written there
        ChangedSinceUndone,    // slot `expected` of `path` no longer holds what the undo left
        ListChangedSinceImport, // `path` holds `count` slots, not the `expected` an import left
        NotDeletedSlot,         // RESTORE: slot `expected` of `path` is not a deleted entry
        // IMPORT BOOKMARK: the file to import is `path` (empty when the text came from memory).
        ImportNoFileName,     // no file name is given
        ImportMissing,        // `path` does not exist
        ImportNotRegular,     // `path` names a folder, a FIFO or a device
        ImportTooLarge,       // `path` is larger than `count` MiB
        ImportUnreadable,     // `path` could not be read: `systemError`
        ImportBinary,         // `path` holds binary data (NUL bytes outside UTF-16)
        ImportCharset,        // `path` declares the character set `detail`, which is not read
        ImportTooDeep,        // `path` nests its elements more than `count` deep
        ImportParserFailed,   // the HTML parser ran out of memory on `path`
        ImportListUnreadable, // the open list `detail` could not be read to compare against
        ImportTemporary,      // the entries of `path` could not be kept in a temporary file:
                              // `systemError`
        ImportNotReadBack,    // the entries of `path` could not be read back from their temporary
                              // file: `systemError`
        ImportChanged,        // `path` changed while it was read
        ImportCancelled,      // the reading of `path` was cancelled
        LinkResultsNotSaved,  // CHECK LINKS: the results file could not be written; `cause` is
                              // the store's report
        // The hand-off to the running program of the working folder.
        HandOffNoRuntime,         // XDG_RUNTIME_DIR names no private folder of this user
        HandOffRuntimeNotPrivate, // the runtime folder `path` is not this user's private folder
        HandOffFolderNotMade,     // the folder `path` cannot be made: `systemError`
        HandOffPathTooLong,       // the runtime folder `path` has too long a path for a socket
        HandOffNoListener,        // no copy of the program listens in the working folder `path`
        HandOffNotThisUser,       // the socket `path` is not held by this user
        HandOffNotTaken,          // the program did not take the request
        HandOffNoAnswer,          // the program did not answer
        HandOffAnswerUnreadable,  // the program's answer could not be read
        HandOffRunning,           // another copy of the program runs in the working folder
        HandOffCannotListen,      // the socket cannot be made: `detail` is Qt's reason
        // MERGE, the other copy of the list being `path` where a file is named.
        MergeOpenListItself,  // `path` is the open list itself
        MergeOtherUnreadable, // `path` could not be opened: `systemError`
        MergeOtherNotRegular, // `path` names a folder, a FIFO or a device
        MergeUnreadable,      // the list or the other copy could not be read to the end
        MergeListChanged,     // the list `path` changed since the merge was shown
        MergeTooLarge,        // the merge would change `count` slots, more than the journal keeps
        LineMergeLongLine,    // `path` has a line too long to read whole: `cause` says which
        LineMergeChanged,     // `path` changed since its merge was shown
    };

    Kind kind = Kind::InStore;
    QString path;
    int count = 0;
    int expected = 0;
    int systemError = 0;
    QString detail;
    StoreError cause; // InStore: what the store found

    // What the store found before a write, so that nothing was written.
    static CommandError nothingWritten(const StoreError& cause)
    {
        CommandError error = of(cause);
        error.kind = Kind::StoreNothingWritten;
        return error;
    }
    static CommandError of(const StoreError& cause)
    {
        CommandError error;
        error.kind = Kind::InStore;
        error.path = cause.path;
        error.cause = cause;
        return error;
    }
    // What the bookmark file reader found, as IMPORT BOOKMARK tells it (about `cause.path`).
    static CommandError ofBookmarkRead(const StoreError& cause)
    {
        CommandError error;
        switch (cause.kind) {
        case StoreError::Kind::BookmarkBinary:
            error.kind = Kind::ImportBinary;
            break;
        case StoreError::Kind::BookmarkCharset:
            error.kind = Kind::ImportCharset;
            break;
        case StoreError::Kind::BookmarkTooDeep:
            error.kind = Kind::ImportTooDeep;
            break;
        case StoreError::Kind::BookmarkParserFailed:
            error.kind = Kind::ImportParserFailed;
            break;
        default:
            return of(cause);
        }
        error.path = cause.path;
        error.count = cause.count;
        error.detail = cause.detail;
        return error;
    }
    static CommandError about(Kind kind, const QString& path, int systemError = 0)
    {
        CommandError error;
        error.kind = kind;
        error.path = path;
        error.systemError = systemError;
        return error;
    }
};
