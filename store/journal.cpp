#include "store/journal.h"

#include "store/posix_io.h"
#include "store/site_record.h"
#include "store/store_text.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <sys/stat.h>

using namespace posix_io;

namespace journal {

namespace {

constexpr char Magic[4] = {'Z', 'J', 'R', '1'};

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

QByteArray encode(const Record& record)
{
    QByteArray bytes(RecordSize, '\0');
    char* p = bytes.data();
    std::memcpy(p, Magic, 4);
    p[4] = char(record.kind);
    p[5] = record.extended ? 1 : 0;
    qToLittleEndian<quint32>(quint32(record.slot), p + 8);
    qToLittleEndian<qint64>(record.time, p + 12);
    const auto put = [](char* to, const QByteArray& from) {
        std::memset(to, ' ', slot::Size);
        std::memcpy(to, from.constData(), size_t(qMin<qsizetype>(from.size(), slot::Size)));
    };
    put(p + BeforeOffset, record.before);
    put(p + AfterOffset, record.after);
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
    if (kind < 1 || kind > 3 || quint8(p[5]) > 1 || p[6] != 0 || p[7] != 0 || n < 1 ||
        n > 0x7FFFFFFEU)
        return false;
    if (record) {
        record->kind = Kind(kind);
        record->extended = p[5] == 1;
        record->slot = int(n);
        record->time = qFromLittleEndian<qint64>(p + 12);
        record->before = QByteArray(p + BeforeOffset, slot::Size);
        record->after = QByteArray(p + AfterOffset, slot::Size);
    }
    return true;
}

} // namespace journal

Journal::~Journal()
{
    close();
}

QString Journal::pathFor(const QString& dataPath)
{
    return dataPath + QStringLiteral(".journal");
}

void Journal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_open = false;
    m_length = 0;
    m_fileSize = 0;
    m_lastAppend = -1;
    m_path.clear();
    m_records.clear();
}

bool Journal::open(const QString& path, int keep, QString* message, QString* warning)
{
    close();
    m_keep = qMax(1, keep);
    const auto fail = [&](int error) {
        if (message)
            *message =
                StoreText::tr("Cannot open the journal %1: %2").arg(quoted(path), reason(error));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_records.clear();
        return false;
    };
    // O_NONBLOCK keeps a FIFO of that name from hanging the program. A missing journal is made
    // by the first write, so that opening a data file leaves its folder as it was.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        m_path = path;
        m_open = true;
        return true;
    }
    if (fd < 0)
        return fail(errno);
    m_fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode)) {
        if (message)
            *message =
                StoreText::tr("Cannot open the journal %1: Not a regular file").arg(quoted(path));
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    // Whole records from the start, a block at a time; the first one that is short or damaged
    // ends what can be trusted. Only the newest `keep` are held.
    const qint64 size = qint64(st.st_size);
    constexpr int BlockRecords = 1024;
    QByteArray block(qsizetype(BlockRecords) * journal::RecordSize, Qt::Uninitialized);
    qint64 good = 0;
    bool damaged = false;
    while (good < size && !damaged) {
        const qint64 got = readFully(fd, block.data(), block.size(), good);
        if (got < 0)
            return fail(errno);
        if (got == 0)
            break;
        qint64 at = 0;
        while (at + journal::RecordSize <= got) {
            journal::Record record;
            if (!journal::decode(block.constData() + at, &record)) {
                damaged = true;
                break;
            }
            m_records.push_back(std::move(record));
            at += journal::RecordSize;
        }
        good += at;
        if (at < got)
            damaged = true; // a record cut short, or one that does not check
        // More than `keep` are held, so that the cut back below still sees there are more.
        if (m_records.size() > size_t(4) * size_t(m_keep))
            m_records.erase(m_records.begin(), m_records.end() - 2 * m_keep);
    }
    m_length = good;
    m_fileSize = size;
    m_path = path;
    m_open = true;
    if (good < size) {
        // Zeros after the records are the room made for the next ones.
        bool zeros = true;
        for (qint64 at = good; zeros && at < size;) {
            const qint64 got =
                readFully(fd, block.data(), qMin<qint64>(block.size(), size - at), at);
            if (got <= 0)
                return fail(got < 0 ? errno : EIO);
            zeros = std::all_of(block.constData(), block.constData() + got,
                                [](char c) { return c == 0; });
            at += got;
        }
        if (!zeros) {
            if (warning)
                *warning =
                    StoreText::tr("The journal %1 ends in %2 bytes that are not whole records "
                                  "(a write cut short or a damaged file); they were dropped. "
                                  "RECORD UNDO reaches back to the records before them.")
                        .arg(quoted(path))
                        .arg(size - good);
            if (truncateFile(m_fd, good) != 0 || ::fdatasync(m_fd) != 0)
                return fail(errno);
            m_fileSize = good;
        }
    }
    if (m_records.size() > size_t(m_keep)) {
        QString why;
        if (!cutBack(&why) && warning)
            *warning = why;
    }
    return true;
}

// Puts back what an append at `at` changed: the zeros of the room it wrote into, and the file's
// length when it grew.
void Journal::undoAppend(qint64 at, qint64 oldSize)
{
    const qint64 end = qMin(oldSize, at + journal::RecordSize);
    if (end > at) {
        const QByteArray zeros(end - at, '\0');
        writeFully(m_fd, zeros.constData(), zeros.size(), at);
    }
    if (fileLength(m_fd) > oldSize)
        truncateFile(m_fd, oldSize);
    ::fdatasync(m_fd);
    m_fileSize = oldSize;
}

bool Journal::append(const journal::Record& record, QString* message, QString* warning)
{
    if (!m_open) {
        if (message)
            *message = StoreText::tr("No journal is open");
        return false;
    }
    if (m_fd < 0) {
        const int fd = ::open(QFile::encodeName(m_path).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) {
            // Another file of that name appeared since the journal was found missing.
            const int error = fd < 0 ? errno : EEXIST;
            if (fd >= 0)
                ::close(fd);
            if (message)
                *message = StoreText::tr("Cannot write the journal %1: %2")
                               .arg(quoted(m_path), reason(error));
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_fd = fd;
        syncFolder(folderOf(m_path));
    }
    const QByteArray bytes = journal::encode(record);
    const qint64 at = m_length;
    const qint64 oldSize = m_fileSize;
    bool ok;
    qint64 newSize = oldSize;
    if (at + bytes.size() <= oldSize) {
        // The record overwrites zeros made for it beforehand, so that most appends change no
        // length and their flush costs what a slot write's does.
        ok = writeFully(m_fd, bytes.constData(), bytes.size(), at) && ::fdatasync(m_fd) == 0;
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
                qBound(qint64(RoomRecords), at / journal::RecordSize,
                       qMax(qint64(RoomRecords), qMin(untilCutBack, qint64(MaxRoomRecords))));
            const QByteArray room(qsizetype(roomRecords) * journal::RecordSize, '\0');
            newSize = writeFully(m_fd, room.constData(), room.size(), at + bytes.size())
                          ? at + bytes.size() + room.size()
                          : fileLength(m_fd); // the room written in part, if at all
            if (newSize < at + bytes.size())
                newSize = at + bytes.size();
        }
        if (ok && ::fdatasync(m_fd) != 0)
            ok = false;
    }
    if (!ok) {
        const int error = errno;
        // A part of a record would read as a damaged tail next time; it goes now.
        undoAppend(at, oldSize);
        if (message)
            *message =
                StoreText::tr("Cannot write the journal %1: %2").arg(quoted(m_path), reason(error));
        return false;
    }
    // No stat here: the size is known, and asking for the times would make the next append's
    // write stamp a fine-grained time (see fileLength()).
    m_fileSize = newSize;
    m_length = at + bytes.size();
    m_lastAppend = at;
    m_lastAppendOldSize = oldSize;
    m_records.push_back(record);
    m_records.back().before = bytes.mid(journal::BeforeOffset, slot::Size);
    m_records.back().after = bytes.mid(journal::AfterOffset, slot::Size);
    if (m_records.size() >= size_t(2) * size_t(m_keep)) {
        QString why;
        if (!cutBack(&why) && warning)
            *warning = why;
    }
    return true;
}

bool Journal::dropLast(QString* message)
{
    if (m_fd < 0 || m_records.empty())
        return true;
    const qint64 at = m_length - journal::RecordSize;
    if (at == m_lastAppend) {
        undoAppend(at, m_lastAppendOldSize);
    } else {
        const QByteArray zeros(journal::RecordSize, '\0');
        if (!writeFully(m_fd, zeros.constData(), zeros.size(), at) || ::fdatasync(m_fd) != 0) {
            if (message)
                *message = StoreText::tr("Cannot write the journal %1: %2")
                               .arg(quoted(m_path), reason(errno));
            return false;
        }
    }
    m_length = at;
    m_lastAppend = -1;
    m_records.pop_back();
    return true;
}

// The newest `keep` records go to a new file that replaces the journal only once it is on the
// disk; a failure leaves the longer journal as it was.
bool Journal::cutBack(QString* message)
{
    const size_t from = m_records.size() - size_t(m_keep);
    QByteArray bytes;
    bytes.reserve(qsizetype(m_keep) * journal::RecordSize);
    for (size_t i = from; i < m_records.size(); ++i)
        bytes += journal::encode(m_records[i]);

    const QString temporary = m_path + QStringLiteral(".new");
    const QByteArray native = QFile::encodeName(temporary);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int error = 0;
    if (fd < 0)
        error = errno;
    else if (!writeFully(fd, bytes.constData(), bytes.size(), 0) || ::fdatasync(fd) != 0)
        error = errno;
    else if (::rename(native.constData(), QFile::encodeName(m_path).constData()) != 0)
        error = errno;
    if (error != 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(native.constData());
        }
        if (message)
            *message =
                StoreText::tr("Cannot cut back the journal %1: %2; it stays as long as it is")
                    .arg(quoted(m_path), reason(error));
        return false;
    }
    syncFolder(folderOf(m_path));
    ::close(m_fd);
    m_fd = fd;
    m_length = bytes.size();
    m_fileSize = m_length;
    m_lastAppend = -1;
    m_records.erase(m_records.begin(), m_records.begin() + qsizetype(from));
    return true;
}
