#pragma once

#include <QString>
#include <optional>

class DataFile;
class Journal;

// Where APPEND's search for a deleted slot may start: "no slot before N is deleted", so that the
// search need not read the whole file again on every append. It is a shortcut only, never a
// source of truth, and trusted only while it can be shown to still hold: it is kept with the data
// file's identity (device, inode), length and times of change (modification and status change,
// both to the nanosecond) and the newest record of the journal, as they were right after the
// write that last brought it up to date. Any change of the file by anyone changes its status
// change time, which no program can set back; a write of this program that did not bring the
// shortcut up to date (an older version, a crash before it) leaves a newer record in the journal.
// When anything differs, or the file system keeps whole seconds only, the search starts at slot 1.
//
// It lives in memory while the program holds the data file and in "<journal>.free" beside the
// journal for the next run, 64 bytes, integers little-endian:
//   0  4  "ZFS1"
//   4  4  N, the first slot that may be deleted (1 .. slots + 1)
//   8  8  device of the data file
//  16  8  inode of the data file
//  24  8  length of the data file in bytes
//  32  8  modification time, seconds      40  4  its nanoseconds
//  44  4  status change time, nanoseconds 48  8  its seconds
//  56  4  CRC-32 of the journal's newest record as it is stored
//  60  4  CRC-32 (the zlib polynomial) of bytes 0 to 59
// It is written in place, never flushed (losing it costs one whole search), never through a
// symbolic link or into a file with other names.
class FreeSlotHint {
public:
    static QString pathFor(const QString& dataPath);
    static constexpr int FileSize = 64;

    // Begins anew for the data file at `dataPath` (empty: none): nothing known, the side file read
    // at the first question.
    void reset(const QString& dataPath);

    // N when it still holds for `file` as it is now and `journal`'s newest record, else nothing.
    std::optional<int> known(const DataFile& file, const Journal& journal);

    // The slot a search for the first deleted slot may start at: known() or 1. The file's state now
    // is kept for found().
    int searchFrom(const DataFile& file, const Journal& journal);
    // What the search that searchFrom() began found: `n`, the first deleted slot, or the slot after
    // the last when none is. Held in memory, as the file was when the search began.
    void found(int n);

    // After a slot write that known() preceded: `n` now holds for the file as it is and the
    // journal's newest record; written to the side file.
    void written(int n, const DataFile& file, const Journal& journal);

    // Before any other change of the file (a batch, a cut, a repair): nothing is known and the side
    // file is not trusted again until a search has been made.
    void forget();

    // The N a slot write leaves: the slot `slot` written, deleted or not, where `n` held before.
    static int after(int n, int slot, bool deleted);

    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 length = 0;
        qint64 modified = 0;
        quint32 modifiedNs = 0;
        quint32 changedNs = 0;
        qint64 changed = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    enum class State {
        Unread,  // the side file is still to be read
        Known,   // m_first holds for m_stamp and m_journalMark
        Unknown, // nothing is known
    };
    void readFile();

    QString m_path;
    State m_state = State::Unknown;
    int m_first = 1;
    Stamp m_stamp;
    quint64 m_journalMark = 0;
    // The state searchFrom() saw, for found().
    std::optional<Stamp> m_searchStamp;
    quint64 m_searchMark = 0;
};
