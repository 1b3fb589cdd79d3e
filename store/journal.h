#pragma once

#include "store/store_error.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The journal of slot writes beside a data file ("sites.dat.journal"): an append-only file of
// fixed-size records, each flushed to the disk before the slot write it describes. It is never
// needed to read the data file; losing it costs only RECORD UNDO and REDO.
//
// A record is 832 bytes, integers little-endian, and starts at a multiple of 832 in the file:
//   0   4  "ZJR2", the mark every record starts with
//   4   1  kind (journal::Kind)
//   5   1  1 when the write made the file one slot longer, else 0
//   6   2  zero
//   8   4  slot number, from 1 (one-slot kinds and unit slots), else 0
//  12   4  unit heads: how many unit slot records follow
//  16   8  time of the write, milliseconds since 1970-01-01 UTC
//  24   8  the data file's length in bytes before the write (one-slot kinds and unit heads)
//  32   8  unit heads: the data file's length after the unit
//  40   4  unit heads: the slots the unit writes (those reused and those added at the end)
//  44   4  zero
//  48   8  units: the unit's number, the same in its head, its slots and its end
//  56 384  the slot's bytes before the write (spaces for a slot that was not there)
// 440 384  the slot's bytes after the write
// 824   4  zero
// 828   4  CRC-32 (the zlib polynomial) of bytes 0 to 827
// Zero bytes after the last record are room made for the next ones, not damage. A damaged
// record costs only itself: the records after it are found at the next multiple of 832.
//
// A unit is several slots written as one step (an import): its head and a record for every slot
// it writes into that was already in the file, flushed before any slot is written, then the
// slots, then its end record. A unit without its end did not finish.
namespace journal {

constexpr int RecordSize = 832;
extern const char Magic[4];    // "ZJR2"
extern const char OldMagic[4]; // "ZJR1", the first format
constexpr int BeforeOffset = 56;
constexpr int AfterOffset = 440;
constexpr int ChecksumOffset = 828;

enum class Kind : quint8 {
    Write = 1, // one slot
    Undo = 2,
    Redo = 3,
    Batch = 4, // unit heads: an import, its undo, its redo
    BatchUndo = 5,
    BatchRedo = 6,
    UnitSlot = 7, // a slot of the unit whose head comes before it
    UnitEnd = 8,  // every slot of the unit is on the disk
    Gap = 9,      // a record stood here that was found damaged
};
bool isUnitHead(Kind kind);
bool isOneSlot(Kind kind);

struct Record {
    Kind kind = Kind::Write;
    bool extended = false; // the slot was one past the end of the file
    int slot = 0;
    int reused = 0; // unit heads
    qint64 time = 0;
    qint64 lengthBefore = 0;
    qint64 lengthAfter = 0; // unit heads
    int entries = 0;        // unit heads
    quint64 unit = 0;
    QByteArray before; // 384 bytes (empty for heads, ends and gaps)
    QByteArray after;  // 384 bytes
};

QByteArray encode(const Record& record);
// False when the bytes are not a whole, undamaged record.
bool decode(const char* bytes, Record* record);
quint32 crc32(const char* bytes, qsizetype size);

// The records of the journal's first format ("ZJR1", 792 bytes, no lengths and no units): such a
// journal is read once and written again in this format.
constexpr int OldRecordSize = 792;
bool decodeOld(const char* bytes, Record* record);

// What opening found, for the warnings the user reads.
struct OpenReport {
    qint64 positions = 0;        // records' places read (whole records, damaged ones, room)
    std::vector<qint64> damaged; // damaged records among them, from 1, each skipped
    qint64 laterKept = 0;        // records kept after the first damaged one
    qint64 cutShort = 0;         // bytes of a last record cut short, dropped
    qint64 fileSize = 0;         // the journal's size on the disk
    qint64 skipped = 0;          // bytes at its start not read (a journal beyond the bound)
    qint64 bound = 0;            // how much of a journal is read at most
    bool oldFormat = false;      // read in the first format, written again
};

} // namespace journal

class Journal {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The journal of the data file at `dataPath`.
    static QString pathFor(const QString& dataPath);

    // Opens (or creates) the journal at `path` and reads its records: at most (3 × `keep` + 64)
    // records' worth from its end, damaged records left out and marked by a gap, a last record
    // cut short dropped, more than `keep` records cut back to the newest `keep` (whole units),
    // leftover temporaries of an earlier cut back removed; the file is made to hold just these
    // records by the first write, so that a start that only reads flushes nothing. `report` says
    // what was found. False with `message` naming the file when it cannot
    // be opened or read, is a symbolic link, not a regular file, or has other names: then nothing
    // is open.
    bool open(const QString& path, int keep, StoreError* message, journal::OpenReport* report);
    void close();
    bool isOpen() const { return m_open; }
    const QString& path() const { return m_path; }
    // How many bytes of a journal open() reads at most.
    static qint64 readBound(int keep);

    // The records, oldest first; record i lies at i × RecordSize in the file.
    const std::vector<journal::Record>& records() const { return m_records; }

    // Appends `record` and flushes it to the disk. On failure the file is cut back to what it
    // was and `message` says why. Once the file holds twice as many records as it keeps, it is cut
    // back to the newest `keep` (a failure of that only keeps the longer file, told in `warning`);
    // between openings the journal thus reaches back at least `keep` records.
    bool append(const journal::Record& record, StoreError* message, StoreError* warning = nullptr);
    // The same for several records written with one flush (a unit's head and slots).
    bool append(const std::vector<journal::Record>& records, StoreError* message,
                StoreError* warning = nullptr);
    // Takes the newest record back out (the slot write it described did not happen).
    bool dropLast(StoreError* message);
    // Takes records `from` to the newest back out.
    bool dropFrom(size_t from, StoreError* message);
    // A fresh number for a unit.
    quint64 nextUnit() const;

private:
    bool cutBack(StoreError* message);
    size_t cutPoint() const;
    bool settle(StoreError* message);
    bool rewrite(size_t from, StoreError* message);
    bool ensureFile(StoreError* message);
    void undoAppend(qint64 at, qint64 end, qint64 oldSize);
    void removeLeftovers() const;

    // Records' worth of zeros written after a record that reaches the end of the file: at least
    // RoomRecords, as many as the file holds, at most MaxRoomRecords (see append()).
    static constexpr int RoomRecords = 32;
    static constexpr int MaxRoomRecords = 1024;

    int m_fd = -1; // -1 while the journal is still to be made by the first append
    bool m_open = false;
    bool m_rewriteDue = false; // the file is to be written again as the records are held
    qint64 m_cutAt = -1;       // or cut to this length (a last record cut short)
    int m_keep = 1000;
    qint64 m_length = 0;      // bytes of records in the file
    qint64 m_fileSize = 0;    // the records and zeros after them, room for the next ones
    qint64 m_lastAppend = -1; // where the last append wrote, and the length before it
    qint64 m_lastAppendOldSize = 0;
    QString m_path;
    std::vector<journal::Record> m_records;
};
