#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The journal of slot writes beside a data file ("sites.dat.journal"): an append-only file of
// fixed-size records, each flushed to the disk before the slot write it describes. It is never
// needed to read the data file; losing it costs only RECORD UNDO and REDO.
//
// A record is 792 bytes, integers little-endian:
//   0   4  "ZJR1"
//   4   1  kind: 1 a write, 2 an undo, 3 a redo
//   5   1  1 when the write made the file one slot longer, else 0
//   6   2  zero
//   8   4  slot number, from 1
//  12   8  time of the write, milliseconds since 1970-01-01 UTC
//  20 384  the slot's bytes before the write (spaces for a slot that was not there)
// 404 384  the slot's bytes after the write
// 788   4  CRC-32 (the zlib polynomial) of bytes 0 to 787
// Zero bytes after the last record are room made for the next ones, not damage.
namespace journal {

constexpr int RecordSize = 792;
constexpr int BeforeOffset = 20;
constexpr int AfterOffset = 404;
constexpr int ChecksumOffset = 788;

enum class Kind : quint8 { Write = 1, Undo = 2, Redo = 3 };

struct Record {
    Kind kind = Kind::Write;
    bool extended = false; // the slot was one past the end of the file
    int slot = 0;
    qint64 time = 0;
    QByteArray before; // 384 bytes
    QByteArray after;  // 384 bytes
};

QByteArray encode(const Record& record);
// False when the bytes are not a whole, undamaged record.
bool decode(const char* bytes, Record* record);
quint32 crc32(const char* bytes, qsizetype size);

} // namespace journal

class Journal {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The journal of the data file at `dataPath`.
    static QString pathFor(const QString& dataPath);

    // Opens (or creates) the journal at `path` and reads its records. A tail that is not whole
    // records (a write cut short, a damaged record and all after it) is cut off and told in
    // `warning`; more than `keep` records are cut back to the newest `keep`. False with `message`
    // when the file cannot be opened or read: then nothing is open.
    bool open(const QString& path, int keep, QString* message, QString* warning);
    void close();
    bool isOpen() const { return m_open; }
    const QString& path() const { return m_path; }

    // The whole records, oldest first.
    const std::vector<journal::Record>& records() const { return m_records; }

    // Appends `record` and flushes it to the disk. On failure the file is cut back to what it
    // was and `message` says why. Once the file holds twice as many records as it keeps, it is cut
    // back to the newest `keep` (a failure of that only keeps the longer file, told in `warning`);
    // between openings the journal thus reaches back at least `keep` records.
    bool append(const journal::Record& record, QString* message, QString* warning = nullptr);
    // Takes the newest record back out (the slot write it described did not happen).
    bool dropLast(QString* message);

private:
    bool cutBack(QString* message);
    void undoAppend(qint64 at, qint64 oldSize);

    // Records' worth of zeros written after a record that reaches the end of the file: at least
    // RoomRecords, as many as the file holds, at most MaxRoomRecords (see append()).
    static constexpr int RoomRecords = 32;
    static constexpr int MaxRoomRecords = 1024;

    int m_fd = -1; // -1 while the journal is still to be made by the first append
    bool m_open = false;
    int m_keep = 1000;
    qint64 m_length = 0;      // bytes of whole records in the file
    qint64 m_fileSize = 0;    // the records and zeros after them, room for the next ones
    qint64 m_lastAppend = -1; // where the last append wrote, and the length before it
    qint64 m_lastAppendOldSize = 0;
    QString m_path;
    std::vector<journal::Record> m_records;
};
