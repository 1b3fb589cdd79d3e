#include "store/journal.h"

#include "store/posix_io.h"
#include "store/site_record.h"

#include <QDateTime>
#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <sys/stat.h>

using namespace posix_io;

namespace {

// Reports `kind` about the journal at `path` in `error`, when one is asked for.
bool journalError(StoreError* error, StoreError::Kind kind, const QString& path,
                  StoreError::Why why, int systemError = 0)
{
    if (error)
        *error = StoreError::because(kind, path, why, systemError);
    return false;
}

bool cannotWrite(StoreError* error, const QString& path, int systemError)
{
    return journalError(error, StoreError::Kind::JournalCannotWrite, path, StoreError::Why::System,
                        systemError);
}

} // namespace

namespace journal {

const char Magic[4] = {'Z', 'J', 'R', '2'};
const char OldMagic[4] = {'Z', 'J', 'R', '1'};

namespace {

std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

quint32 crc32(const char* bytes, qsizetype size)
{
    static const std::array<quint32, 256> table = makeCrcTable();
    quint32 c = 0xFFFFFFFFU;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

bool isUnitHead(Kind kind)
{
    return kind == Kind::Batch || kind == Kind::BatchUndo || kind == Kind::BatchRedo;
}

bool isOneSlot(Kind kind)
{
    return kind == Kind::Write || kind == Kind::Undo || kind == Kind::Redo;
}

namespace {

bool hasSlotBytes(Kind kind)
{
    return isOneSlot(kind) || kind == Kind::UnitSlot;
}

} // namespace

QByteArray encode(const Record& record)
{
    QByteArray bytes(RecordSize, '\0');
    char* p = bytes.data();
    std::memcpy(p, Magic, 4);
    p[4] = char(record.kind);
    p[5] = record.extended ? 1 : 0;
    qToLittleEndian<quint32>(quint32(record.slot), p + 8);
    qToLittleEndian<quint32>(quint32(record.reused), p + 12);
    qToLittleEndian<qint64>(record.time, p + 16);
    qToLittleEndian<qint64>(record.lengthBefore, p + 24);
    qToLittleEndian<qint64>(record.lengthAfter, p + 32);
    qToLittleEndian<quint32>(quint32(record.entries), p + 40);
    qToLittleEndian<quint64>(record.unit, p + 48);
    const auto put = [](char* to, const QByteArray& from) {
        std::memset(to, ' ', slot::Size);
        std::memcpy(to, from.constData(), size_t(qMin<qsizetype>(from.size(), slot::Size)));
    };
    if (hasSlotBytes(record.kind)) {
        put(p + BeforeOffset, record.before);
        put(p + AfterOffset, record.after);
    }
    qToLittleEndian<quint32>(crc32(p, ChecksumOffset), p + ChecksumOffset);
    return bytes;
}

bool decode(const char* p, Record* record)
{
    if (std::memcmp(p, Magic, 4) != 0)
        return false;
    if (qFromLittleEndian<quint32>(p + ChecksumOffset) != crc32(p, ChecksumOffset))
        return false;
    const quint8 kind = quint8(p[4]);
    const quint32 n = qFromLittleEndian<quint32>(p + 8);
    const quint32 reused = qFromLittleEndian<quint32>(p + 12);
    const qint64 before = qFromLittleEndian<qint64>(p + 24);
    const qint64 after = qFromLittleEndian<qint64>(p + 32);
    const quint32 entries = qFromLittleEndian<quint32>(p + 40);
    if (kind < 1 || kind > 9 || quint8(p[5]) > 1 || p[6] != 0 || p[7] != 0 || before < 0 ||
        after < 0 || reused > 0x7FFFFFFEU || entries > 0x7FFFFFFEU || reused > entries)
        return false;
    const Kind k = Kind(kind);
    if (hasSlotBytes(k) ? (n < 1 || n > 0x7FFFFFFEU) : n != 0)
        return false;
    if (record) {
        record->kind = k;
        record->extended = p[5] == 1;
        record->slot = int(n);
        record->reused = int(reused);
        record->time = qFromLittleEndian<qint64>(p + 16);
        record->lengthBefore = before;
        record->lengthAfter = after;
        record->entries = int(entries);
        record->unit = qFromLittleEndian<quint64>(p + 48);
        if (hasSlotBytes(k)) {
            record->before = QByteArray(p + BeforeOffset, slot::Size);
            record->after = QByteArray(p + AfterOffset, slot::Size);
        } else {
            record->before.clear();
            record->after.clear();
        }
    }
    return true;
}

bool decodeOld(const char* p, Record* record)
{
    // 0 "ZJR1", 4 kind (1-3), 5 extended, 6 two zeros, 8 slot, 12 time, 20 before, 404 after,
    // 788 the CRC-32 of bytes 0 to 787.
    if (std::memcmp(p, OldMagic, 4) != 0 || qFromLittleEndian<quint32>(p + 788) != crc32(p, 788))
        return false;
    const quint8 kind = quint8(p[4]);
    const quint32 n = qFromLittleEndian<quint32>(p + 8);
    if (kind < 1 || kind > 3 || quint8(p[5]) > 1 || p[6] != 0 || p[7] != 0 || n < 1 ||
        n > 0x7FFFFFFEU)
        return false;
    if (record) {
        *record = Record();
        record->kind = Kind(kind);
        record->extended = p[5] == 1;
        record->slot = int(n);
        record->time = qFromLittleEndian<qint64>(p + 12);
        // The first format kept no lengths: a slot added at the end followed whole slots.
        record->lengthBefore = record->extended ? qint64(n - 1) * slot::Size : 0;
        record->before = QByteArray(p + 20, slot::Size);
        record->after = QByteArray(p + 404, slot::Size);
    }
    return true;
}

} // namespace journal

using journal::Kind;
using journal::Record;
using journal::RecordSize;

namespace {

bool allZero(const char* bytes, qint64 size)
{
    // Each byte equal to the one after it, and the first zero: one memcmp, which runs wide.
    return size <= 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size_t(size - 1)) == 0);
}

} // namespace

Journal::~Journal()
{
    close();
}

QString Journal::pathFor(const QString& dataPath)
{
    return dataPath + QStringLiteral(".journal");
}

qint64 Journal::readBound(int keep)
{
    // The journal is cut back once it holds 2 × keep records, the room after them never reaches
    // past that (or past 32 records), and a unit adds at most keep + 2 records: 3 × keep + 64
    // records' worth holds any journal this program writes.
    return (3 * qint64(qMax(1, keep)) + 64) * RecordSize;
}

void Journal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_open = false;
    m_rewriteDue = false;
    m_cutAt = -1;
    m_length = 0;
    m_fileSize = 0;
    m_lastAppend = -1;
    m_path.clear();
    m_records.clear();
}

// Temporaries of a cut back that a crash left behind ("<journal>.new-XXXXXX"); only this copy of
// the program (it holds the data file's lock) makes them, and only regular files are removed.
void Journal::removeLeftovers() const
{
    const QFileInfo info(m_path);
    const QString prefix = info.fileName() + QStringLiteral(".new-");
    const QStringList leftovers = QDir(info.absolutePath())
                                      .entryList({prefix + QStringLiteral("??????")},
                                                 QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers) {
        const QByteArray native = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + name);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(native.constData());
    }
}

bool Journal::open(const QString& path, int keep, StoreError* message, journal::OpenReport* report)
{
    close();
    journal::OpenReport own;
    if (!report)
        report = &own;
    *report = journal::OpenReport();
    m_keep = qMax(1, keep);
    const auto refuse = [&](StoreError::Why why, int systemError = 0) {
        journalError(message, StoreError::Kind::JournalCannotOpen, path, why, systemError);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_records.clear();
        m_path.clear();
        return false;
    };
    // Never through a link: O_NOFOLLOW refuses a symbolic link of that name, and what is opened
    // is checked to be a regular file of its own. O_NONBLOCK keeps a FIFO from hanging the
    // program. A missing journal is made by the first write, so that opening a data file leaves
    // its folder as it was.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        m_path = path;
        m_open = true;
        removeLeftovers();
        return true;
    }
    if (fd < 0)
        return errno == ELOOP ? refuse(StoreError::Why::SymbolicLink)
                              : refuse(StoreError::Why::System, errno);
    m_fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(StoreError::Why::System, errno);
    if (!S_ISREG(st.st_mode))
        return refuse(StoreError::Why::NotRegular);
    if (st.st_nlink > 1)
        return refuse(StoreError::Why::HardLink);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_path = path;
    removeLeftovers();

    const qint64 size = qint64(st.st_size);
    const qint64 bound = readBound(m_keep);
    report->fileSize = size;
    report->bound = bound;
    char mark[4] = {};
    if (readFully(fd, mark, 4, 0) < 0)
        return refuse(StoreError::Why::System, errno);
    const bool old = size >= 4 && std::memcmp(mark, journal::OldMagic, 4) == 0;
    report->oldFormat = old;
    const int step = old ? journal::OldRecordSize : RecordSize;
    // Within the bound, from the end: a larger file is padding or damage before its newest
    // records, and reading all of it would hold up the start.
    qint64 start = 0;
    if (size > bound) {
        start = (size - bound + step - 1) / step * step;
        report->skipped = start;
    }

    // Record by record from `start`. A place of zeros is room (or padding); a place that is
    // neither zeros nor a record is damage, and the next record is looked for by its mark from
    // the byte after it, so that one bad record, or bytes that moved the rest, cost only
    // themselves.
    enum class Place { Good, Bad };
    std::vector<Place> places;
    std::vector<Record> found;
    bool aligned = start == 0; // every record where it is kept: record i at i × RecordSize
    const qint64 blockSize = qint64(1024) * step;
    QByteArray buffer;
    qint64 bufferAt = 0;
    // Makes the buffer hold [at, at + need) as far as the file goes; false on a read failure.
    const auto hold = [&](qint64 at, qint64 need) {
        if (at >= bufferAt && at + need <= bufferAt + buffer.size())
            return true;
        buffer.resize(qsizetype(qMin(qMax(blockSize, need), size - at)));
        const qint64 got = readFully(fd, buffer.data(), buffer.size(), at);
        if (got < 0)
            return false;
        buffer.resize(qsizetype(got));
        bufferAt = at;
        return true;
    };
    const auto decodeAt = [&](qint64 at, Record* record) {
        if (at + step > size || !hold(at, step) || at + step > bufferAt + buffer.size())
            return false;
        const char* p = buffer.constData() + (at - bufferAt);
        return old ? journal::decodeOld(p, record) : journal::decode(p, record);
    };
    const char* magic = old ? journal::OldMagic : journal::Magic;
    qint64 lastGoodEnd = start;
    qint64 lastNonZeroEnd = start;
    qint64 lastHoleCheck = -1;
    for (qint64 at = start; at < size;) {
        // A hole of a sparse file reads as zeros: padding, passed over without reading it (asked
        // at the start and then once every 64 KiB of zeros).
        if (at == start || at / 65536 != lastHoleCheck) {
            lastHoleCheck = at / 65536;
            const off_t data = ::lseek(fd, off_t(at), SEEK_DATA);
            if (data < 0 && errno == ENXIO)
                break; // nothing but a hole to the end
            if (data > at)
                at += (qint64(data) - at) / step * step;
        }
        const qint64 length = qMin<qint64>(step, size - at);
        if (!hold(at, length))
            return refuse(StoreError::Why::System, errno);
        const char* p = buffer.constData() + (at - bufferAt);
        if (allZero(p, length)) {
            at += length;
            continue;
        }
        lastHoleCheck = (at + length) / 65536; // not in a hole: asked again after 64 KiB
        Record record;
        if (length == step && decodeAt(at, &record)) {
            if (at != qint64(places.size()) * step)
                aligned = false;
            places.push_back(Place::Good);
            found.push_back(std::move(record));
            at += step;
            lastGoodEnd = at;
            lastNonZeroEnd = at;
            continue;
        }
        // Damage: on to the next mark that starts a whole record.
        aligned = false;
        qint64 next = size;
        for (qint64 q = at + 1; q + 4 <= size;) {
            if (!hold(q, 4))
                return refuse(StoreError::Why::System, errno);
            const char* from = buffer.constData() + (q - bufferAt);
            const char* stop = buffer.constData() + buffer.size();
            // memchr for the mark's first byte runs wide; each hit is then compared.
            const char* hit = nullptr;
            for (const char* c = from; stop - c >= 4;) {
                c = static_cast<const char*>(std::memchr(c, magic[0], size_t(stop - c - 3)));
                if (!c)
                    break;
                if (std::memcmp(c, magic, 4) == 0) {
                    hit = c;
                    break;
                }
                ++c;
            }
            if (!hit) {
                if (stop - from < 4)
                    break;
                q = bufferAt + buffer.size() - 3;
                continue;
            }
            const qint64 candidate =
                bufferAt + (static_cast<const char*>(hit) - buffer.constData());
            if (decodeAt(candidate, nullptr)) {
                next = candidate;
                break;
            }
            q = candidate + 1;
        }
        // Zeros up to a record that starts inside this place are padding, not damage.
        if (next < at + length && hold(at, next - at) &&
            allZero(buffer.constData() + (at - bufferAt), next - at)) {
            at = next;
            continue;
        }
        places.push_back(Place::Bad);
        // The damaged bytes end where the last bytes that are not zeros before `next` end.
        lastNonZeroEnd = next;
        if (next == size) {
            // Nothing whole after it: find where its bytes end, for the report.
            qint64 end = size;
            while (end > at) {
                const qint64 from = qMax(at, end - blockSize);
                if (!hold(from, end - from))
                    return refuse(StoreError::Why::System, errno);
                const char* b = buffer.constData() + (from - bufferAt);
                qint64 i = end - from;
                while (i > 0 && b[i - 1] == 0)
                    --i;
                if (i > 0) {
                    end = from + i;
                    break;
                }
                end = from;
            }
            lastNonZeroEnd = end;
        }
        at = next;
    }
    qint64 lastGood = -1;
    for (qint64 i = qint64(places.size()) - 1; i >= 0; --i) {
        if (places[size_t(i)] == Place::Good) {
            lastGood = i;
            break;
        }
    }
    // The first format trusted nothing after a damaged record; it is read as it was written.
    if (old) {
        qint64 firstBad = 0;
        while (firstBad < qint64(places.size()) && places[size_t(firstBad)] == Place::Good)
            ++firstBad;
        if (firstBad < lastGood)
            lastGood = firstBad - 1;
        found.resize(size_t(qMax<qint64>(0, lastGood + 1)));
    }
    // Damaged places before the last good record cost only themselves: a gap stands for each.
    // Whatever follows the last good record is a write cut short.
    size_t next = 0;
    for (qint64 i = 0; i <= lastGood; ++i) {
        if (places[size_t(i)] == Place::Good) {
            m_records.push_back(std::move(found[next++]));
            if (!report->damaged.empty())
                ++report->laterKept;
        } else {
            Record gap;
            gap.kind = Kind::Gap;
            m_records.push_back(gap);
            report->damaged.push_back(i + 1);
        }
    }
    report->positions = lastGood + 1;
    const qint64 goodEnd = lastGood >= 0 ? lastGoodEnd : start;
    if (old)
        aligned = false;
    report->cutShort = qMax<qint64>(0, lastNonZeroEnd - goodEnd);
    if (qint64(m_records.size()) * RecordSize != goodEnd)
        aligned = false;

    m_fileSize = size;
    m_open = true;
    // More than `keep` records: the newest `keep` (and the whole unit the oldest belongs to).
    const size_t from = m_records.size() > size_t(m_keep) ? cutPoint() : 0;
    if (from > 0) {
        m_records.erase(m_records.begin(), m_records.begin() + qsizetype(from));
        aligned = false;
    }
    m_length = qint64(m_records.size()) * RecordSize;
    // Whatever the file needs (written again as the records are kept, a tail cut off) is done
    // before the first write to it, not here: a start that only reads costs no flush.
    if (!aligned)
        m_rewriteDue = true;
    else if (report->cutShort > 0)
        m_cutAt = goodEnd;
    return true;
}

// Before a write: the file put as the records are held.
bool Journal::settle(StoreError* message)
{
    if (m_rewriteDue) {
        if (!rewrite(0, message))
            return false;
        m_rewriteDue = false;
    }
    if (m_cutAt >= 0) {
        if (truncateFile(m_fd, m_cutAt) != 0) {
            return cannotWrite(message, m_path, errno);
        }
        m_fileSize = m_cutAt;
        m_cutAt = -1;
    }
    return true;
}

// Puts back what an append at `at` up to `end` changed: the zeros of the room it wrote into, and
// the file's length when it grew.
void Journal::undoAppend(qint64 at, qint64 end, qint64 oldSize)
{
    const qint64 zeroEnd = qMin(oldSize, end);
    if (zeroEnd > at) {
        const QByteArray zeros(zeroEnd - at, '\0');
        writeFully(m_fd, zeros.constData(), zeros.size(), at);
    }
    if (fileLength(m_fd) > oldSize)
        truncateFile(m_fd, oldSize);
    flushData(m_fd);
    m_fileSize = oldSize;
}

bool Journal::ensureFile(StoreError* message)
{
    if (m_fd >= 0)
        return true;
    // Made new, never opened through whatever may have appeared under that name since.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = fd < 0 ? errno : EEXIST;
        if (fd >= 0)
            ::close(fd);
        if (error == EEXIST || error == ELOOP)
            return journalError(message, StoreError::Kind::JournalCannotWrite, m_path,
                                StoreError::Why::NameTaken);
        return cannotWrite(message, m_path, error);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    syncFolder(folderOf(m_path));
    return true;
}

bool Journal::append(const Record& record, StoreError* message, StoreError* warning)
{
    return append(std::vector<Record>{record}, message, warning);
}

bool Journal::append(const std::vector<Record>& records, StoreError* message, StoreError* warning)
{
    if (!m_open) {
        return journalError(message, StoreError::Kind::NoJournalOpen, m_path,
                            StoreError::Why::Detail);
    }
    if (records.empty())
        return true;
    if (!ensureFile(message) || !settle(message))
        return false;
    QByteArray bytes;
    bytes.reserve(qsizetype(records.size()) * RecordSize);
    for (const Record& record : records)
        bytes += journal::encode(record);
    const qint64 at = m_length;
    const qint64 oldSize = m_fileSize;
    bool ok;
    qint64 newSize = oldSize;
    if (at + bytes.size() <= oldSize) {
        // The records overwrite zeros made for them beforehand, so that most appends change no
        // length and their flush costs what a slot write's does.
        ok = writeFully(m_fd, bytes.constData(), bytes.size(), at) && flushData(m_fd) == 0;
    } else {
        // Room that cannot be made (a full disk) only costs that.
        ok = writeFully(m_fd, bytes.constData(), bytes.size(), at);
        if (ok) {
            // Room for as many records as the file already holds (RoomRecords at first), up to
            // where the journal is next cut back: an append that grows the file flushes its new
            // length too and measured about twice the cost of one into the room, so such appends
            // grow rarer as the journal grows.
            const qint64 untilCutBack = 2 * qint64(m_keep) - qint64(m_records.size()) - 1;
            const qint64 roomRecords =
                qBound(qint64(RoomRecords), at / RecordSize,
                       qMax(qint64(RoomRecords), qMin(untilCutBack, qint64(MaxRoomRecords))));
            const QByteArray room(qsizetype(roomRecords) * RecordSize, '\0');
            newSize = writeFully(m_fd, room.constData(), room.size(), at + bytes.size())
                          ? at + bytes.size() + room.size()
                          : fileLength(m_fd); // the room written in part, if at all
            if (newSize < at + bytes.size())
                newSize = at + bytes.size();
        }
        if (ok && flushData(m_fd) != 0)
            ok = false;
    }
    if (!ok) {
        const int error = errno;
        // A part of a record would read as a damaged tail next time; it goes now.
        undoAppend(at, at + bytes.size(), oldSize);
        return cannotWrite(message, m_path, error);
    }
    // No stat here: the size is known, and asking for the times would make the next append's
    // write stamp a fine-grained time (see fileLength()).
    m_fileSize = newSize;
    m_length = at + bytes.size();
    m_lastAppend = at;
    m_lastAppendOldSize = oldSize;
    for (const Record& record : records) {
        m_records.push_back(record);
        // As read back: slot bytes filled up to 384 where the kind has them.
        if (journal::isOneSlot(record.kind) || record.kind == Kind::UnitSlot) {
            const qint64 i = qint64(m_records.size() - 1) * RecordSize - at;
            m_records.back().before = bytes.mid(i + journal::BeforeOffset, slot::Size);
            m_records.back().after = bytes.mid(i + journal::AfterOffset, slot::Size);
        }
    }
    const Kind last = m_records.back().kind;
    const bool unitOpen = journal::isUnitHead(last) || last == Kind::UnitSlot;
    if (!unitOpen && m_records.size() >= size_t(2) * size_t(m_keep)) {
        StoreError why;
        if (!cutBack(&why) && warning)
            *warning = why;
    }
    return true;
}

bool Journal::dropLast(StoreError* message)
{
    return m_records.empty() || dropFrom(m_records.size() - 1, message);
}

bool Journal::dropFrom(size_t from, StoreError* message)
{
    if (m_fd < 0 || from >= m_records.size())
        return true;
    if (!settle(message))
        return false;
    const qint64 at = qint64(from) * RecordSize;
    if (at == m_lastAppend) {
        undoAppend(at, m_length, m_lastAppendOldSize);
    } else {
        const QByteArray zeros(m_length - at, '\0');
        if (!writeFully(m_fd, zeros.constData(), zeros.size(), at) || flushData(m_fd) != 0) {
            return cannotWrite(message, m_path, errno);
        }
    }
    m_length = at;
    m_lastAppend = -1;
    m_records.resize(from);
    return true;
}

quint64 Journal::nextUnit() const
{
    quint64 next = quint64(QDateTime::currentMSecsSinceEpoch());
    for (const Record& record : m_records)
        next = qMax(next, record.unit + 1);
    return next;
}

// Where the newest `keep` records start, moved back to the head of the unit the oldest of them
// belongs to.
size_t Journal::cutPoint() const
{
    size_t from = m_records.size() - size_t(m_keep);
    const auto inUnit = [](Kind kind) { return kind == Kind::UnitSlot || kind == Kind::UnitEnd; };
    size_t head = from;
    while (head > 0 && inUnit(m_records[head].kind))
        --head;
    if (journal::isUnitHead(m_records[head].kind))
        from = head;
    return from;
}

bool Journal::cutBack(StoreError* message)
{
    return rewrite(cutPoint(), message);
}

// Records `from` on go to a new file that replaces the journal only once it is on the disk; a
// failure leaves the journal as it was. The new file has a name of its own, made with O_EXCL,
// so that nothing planted under a name is ever written through.
bool Journal::rewrite(size_t from, StoreError* message)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(m_records.size() - from) * RecordSize);
    for (size_t i = from; i < m_records.size(); ++i)
        bytes += journal::encode(m_records[i]);

    QByteArray temporary = QFile::encodeName(m_path) + ".new-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    int error = 0;
    if (fd < 0)
        error = errno;
    else if (!writeFully(fd, bytes.constData(), bytes.size(), 0) || flushData(fd) != 0)
        error = errno ? errno : EIO;
    else if (renameFile(temporary, QFile::encodeName(m_path)) != 0)
        error = errno;
    if (error != 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary.constData());
        }
        return journalError(message, StoreError::Kind::JournalCannotRewrite, m_path,
                            StoreError::Why::System, error);
    }
    syncFolder(folderOf(m_path));
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_length = bytes.size();
    m_fileSize = m_length;
    m_lastAppend = -1;
    m_records.erase(m_records.begin(), m_records.begin() + qsizetype(from));
    return true;
}
