#pragma once

#include "store/file_identity.h"
#include "store/site_record.h"
#include "store/store_error.h"

#include <QList>
#include <QString>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

// The open data file: 384-byte slots, numbered from 1, read and written in place. Every operation
// reports failure as a StoreError that names the file and the system's reason; none ever changes
// a byte outside the slot it writes, and none shortens the file.
class DataFile {
public:
    enum class OpenResult {
        Opened,         // open for reading and writing, locked for this program
        OpenedReadOnly, // another copy of the program holds the file: browsing and export only
        Failed,         // nothing is open
    };

    DataFile() = default;
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Closes the file held, if any, then opens `path`, creating an empty file when none exists.
    // On OpenedReadOnly and Failed, `error` says why.
    OpenResult open(const QString& path, StoreError* error);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    bool isReadOnly() const { return m_readOnly; }
    const QString& path() const { return m_path; }
    // The open file's identity, to tell whether a path names this very file, however spelled.
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }
    // Whether `path` names the open file (false when nothing is open).
    bool isFile(const QString& path, Links links = Links::Follow) const;

    // Why an open file is read-only, as data for the messages.
    enum class ReadOnlyCause {
        None,
        NotWritable,  // the system refused writing (readOnlyError() holds its errno)
        InUse,        // another copy of the program holds the file
        TooManySlots, // it holds more slots than the program numbers
    };
    ReadOnlyCause readOnlyCause() const { return m_readOnlyCause; }
    int readOnlyError() const { return m_readOnlyError; }

    // The slot count of the file as it is now (see slotCountForLength); -1 when nothing is open or
    // the length cannot be read.
    int slotCount() const;

    // Slot n, 1 <= n <= slotCount(). A short last slot reads as its bytes filled up with spaces.
    bool read(int n, SiteRecord* record, StoreError* error) const;

    // Slot n, 1 <= n <= slotCount() + 1; n = slotCount() + 1 makes the file one slot longer. The
    // write is checked, rolled back to the old length if it fails while extending the file, and
    // flushed to the device before it reports success. Refused when the file is read-only, when
    // the path no longer names the open file (removed or replaced behind the program's back), and
    // when the file holds more than MaxSlots slots or n is beyond MaxSlots.
    bool write(int n, const SiteRecord& record, StoreError* error);
    // The same for the 384 stored bytes of a slot as they are, so that a slot written back (an
    // undo) is byte for byte what it held, whatever its texts decode to.
    bool writeBytes(int n, const QByteArray& bytes, StoreError* error);

    // Writes `count` slots in one batch: the first reuse.size() of them into the slots numbered
    // in `reuse` (each 1 <= n <= slotCount()), the rest one after the other from slot
    // slotCount() + 1 on. `fill(first, n, out)` puts the stored bytes of the batch's slots first
    // .. first + n - 1 (counted from 0) at `out`, n * 384 bytes; it is asked for them in order,
    // a block at a time, so a large batch is never held whole. Everything is written, then
    // flushed to the device once. On any failure every byte written is put back and the file
    // cut to its old length, so it is exactly as it was; `error` says why. Refused, with
    // nothing written, for the same reasons as write().
    using SlotFill = std::function<void(int first, int n, char* out)>;
    bool writeBatch(const QList<int>& reuse, int count, const SlotFill& fill, StoreError* error);
    // The same from `bytes`, count * 384 bytes in memory.
    bool writeBatch(const QList<int>& reuse, const char* bytes, int count, StoreError* error);

    // The file's length in bytes, -1 when nothing is open or it cannot be read.
    qint64 length() const;

    // Puts stored bytes back where a write that did not finish left the file: each (n, 384
    // bytes) into slot n, then the file cut or grown to `length` bytes (-1: as it is), then
    // flushed. Only the safety net calls this, to take back its own unfinished writes; a length
    // shorter than now cuts off only slots that such a write added.
    bool putBack(const std::vector<std::pair<int, QByteArray>>& slotBytes, qint64 length,
                 StoreError* error);
    // `length` bytes at `offset` into `buffer`; fewer where the file ends, -1 on a failure.
    qint64 readAt(qint64 offset, qint64 length, char* buffer, StoreError* error) const;
    // `length` bytes of the open file `fromFd` at `fromOffset` written at `offset`, not flushed
    // (putBack() or a batch flushes after).
    bool appendBytesAt(qint64 offset, int fromFd, qint64 fromOffset, qint64 length,
                       StoreError* error);

    // What a scan looks for in each slot it reads.
    enum class Match {
        Deleted,              // all 24 flag characters are '?'
        NotDeleted,           // anything else
        FirstFlagNotQuestion, // the first flag character is not '?'
    };
    // Reads slots from `from` towards `to` (inclusive; backwards when to < from), in order, and
    // returns the first that matches, 0 when none does, -1 on a read failure (with `error`).
    // When `record` is given it receives the matching slot. Reads the file in large blocks.
    int scan(int from, int to, Match match, SiteRecord* record, StoreError* error) const;

    // The stored bytes of slots first .. first + count - 1 (1 <= first), read with one call into
    // `buffer`, which holds count * 384 bytes. Returns the bytes read, fewer where the file ends
    // (a short last slot, or a file shortened since it was counted), -1 on a failure (with
    // `error`).
    qint64 readSlots(int first, int count, char* buffer, StoreError* error) const;

    // rec_count from a length in bytes: length / 384 rounded to the nearest whole number, a half
    // going to the even neighbour (575 -> 1, 576 -> 2, 960 -> 2), at most MaxSlots.
    static int slotCountForLength(qint64 length);
    // The same count without the limit.
    static qint64 exactSlotCountForLength(qint64 length);
    // The most slots a file may have: every slot number, and the one after the last, fits in an
    // int. A file with more (824 GB) opens read-only, and a write that would make more is
    // refused, so that no write ever lands on a slot other than the one asked for.
    static constexpr int MaxSlots = std::numeric_limits<int>::max() - 1;

    // A scan reads this many slots at a time: 1.125 MiB, a whole number of slots and of pages, so
    // every block starts on a page boundary of the file.
    static constexpr int ScanBlockSlots = 3072;
    static constexpr qint64 ScanBlockBytes = qint64(ScanBlockSlots) * slot::Size;

private:
    // The checks every write makes first: a file open for writing; then that the path still names
    // it, its length (returned, -1 when refused with `error`) and the slot limit.
    bool writable(StoreError* error) const;
    qint64 lengthBeforeWrite(StoreError::Kind cannot, StoreError* error);

    int m_fd = -1;
    bool m_readOnly = false;
    ReadOnlyCause m_readOnlyCause = ReadOnlyCause::None;
    int m_readOnlyError = 0;
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    // The scan's page-aligned block, made at the first scan and kept until close(): a fresh one per
    // command would cost a page fault per 4 KiB on every scan. It holds no slot between scans
    // that a later one would trust.
    mutable char* m_scanBlock = nullptr;
};
