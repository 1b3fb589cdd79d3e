#include "store/data_file.h"

#include "store/posix_io.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The system-call helpers the journal and the backups use too.
using posix_io::flushData;
using posix_io::readFully;
using posix_io::truncateFile;
using posix_io::writeFully;

// Reports `kind` about `path` in `error`, when one is asked for.
void setError(StoreError* error, StoreError::Kind kind, const QString& path, int systemError = 0,
              int slot = 0, int count = 0)
{
    if (!error)
        return;
    *error = StoreError::about(kind, path, systemError, slot);
    error->count = count;
}

// The same with its reason.
void setError(StoreError* error, StoreError::Kind kind, const QString& path, StoreError::Why why,
              int systemError = 0, int count = 0)
{
    if (!error)
        return;
    *error = StoreError::because(kind, path, why, systemError);
    error->count = count;
}

using Kind = StoreError::Kind;
using Why = StoreError::Why;

} // namespace

DataFile::~DataFile()
{
    close();
}

void DataFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd); // also releases the lock
    std::free(m_scanBlock);
    m_scanBlock = nullptr;
    m_fd = -1;
    m_readOnly = false;
    m_readOnlyCause = ReadOnlyCause::None;
    m_readOnlyError = 0;
    m_path.clear();
    m_device = 0;
    m_inode = 0;
}

DataFile::OpenResult DataFile::open(const QString& path, StoreError* message)
{
    close();
    if (path.isEmpty()) {
        setError(message, Kind::DataFileNotNamed, path);
        return OpenResult::Failed;
    }

    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps a FIFO of that name from hanging the program; it is cleared below.
    bool writable = true;
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    int openError = errno;
    if (fd < 0 && (openError == EACCES || openError == EROFS || openError == EPERM)) {
        // Browsing and export still work on a file that cannot be written.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        writable = false;
        if (fd < 0)
            openError = errno;
    }
    if (fd < 0) {
        setError(message, Kind::DataFileCannotOpen, path, Why::System, openError);
        return OpenResult::Failed;
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        setError(message, Kind::DataFileCannotOpen, path, Why::System, error);
        return OpenResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(message, Kind::DataFileCannotOpen, path, Why::NotRegular);
        return OpenResult::Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    m_fd = fd;
    m_path = path;
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);

    if (exactSlotCountForLength(qint64(st.st_size)) > MaxSlots) {
        m_readOnly = true;
        m_readOnlyCause = ReadOnlyCause::TooManySlots;
        setError(message, Kind::DataFileOpenedReadOnly, path, Why::TooManySlots, 0, MaxSlots);
        return OpenResult::OpenedReadOnly;
    }
    if (!writable) {
        m_readOnly = true;
        m_readOnlyCause = ReadOnlyCause::NotWritable;
        m_readOnlyError = openError;
        setError(message, Kind::DataFileOpenedReadOnly, path, Why::System, openError);
        return OpenResult::OpenedReadOnly;
    }
    // Two copies of the program writing one file would overwrite each other's appends. A file
    // system without locks (errors other than EWOULDBLOCK) leaves the file writable.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        m_readOnly = true;
        m_readOnlyCause = ReadOnlyCause::InUse;
        setError(message, Kind::DataFileOpenedInUse, path);
        return OpenResult::OpenedReadOnly;
    }
    return OpenResult::Opened;
}

bool DataFile::isFile(const QString& path, Links links) const
{
    if (m_fd < 0)
        return false;
    const std::optional<FileIdentity> named = fileIdentity(path, links);
    return named && *named == FileIdentity{m_device, m_inode};
}

qint64 DataFile::exactSlotCountForLength(qint64 length)
{
    if (length <= 0)
        return 0;
    qint64 whole = length / slot::Size;
    const qint64 rest = length % slot::Size;
    if (rest * 2 > slot::Size || (rest * 2 == slot::Size && whole % 2 == 1))
        ++whole;
    return whole;
}

int DataFile::slotCountForLength(qint64 length)
{
    return int(qMin<qint64>(exactSlotCountForLength(length), MaxSlots));
}

int DataFile::slotCount() const
{
    if (m_fd < 0)
        return -1;
    // Only the size: asking for the file's times here (as fstat does) makes the next slot write
    // stamp a fine-grained time, and its flush then measured about 1.4 times slower.
    struct statx st {};
    if (::statx(m_fd, "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0)
        return -1;
    return slotCountForLength(qint64(st.stx_size));
}

bool DataFile::read(int n, SiteRecord* record, StoreError* message) const
{
    if (m_fd < 0) {
        setError(message, Kind::NoDataFileOpen, m_path);
        return false;
    }
    const int count = slotCount();
    if (count < 0) {
        setError(message, Kind::CannotRead, m_path, errno);
        return false;
    }
    if (n < 1 || n > count) {
        setError(message, Kind::SlotPastEnd, m_path, 0, n, count);
        return false;
    }
    char buffer[slot::Size];
    const qint64 got = readFully(m_fd, buffer, slot::Size, qint64(n - 1) * slot::Size);
    if (got < 0) {
        setError(message, Kind::CannotRead, m_path, errno);
        return false;
    }
    if (record)
        *record = slot::decode(buffer, got);
    return true;
}

bool DataFile::writable(StoreError* message) const
{
    if (m_fd < 0) {
        setError(message, Kind::NoDataFileToWrite, m_path);
        return false;
    }
    if (m_readOnly) {
        const Why why = m_readOnlyCause == ReadOnlyCause::TooManySlots ? Why::TooManySlots
                        : m_readOnlyCause == ReadOnlyCause::InUse      ? Why::InUse
                                                                       : Why::System;
        setError(message, Kind::DataFileReadOnly, m_path, why, m_readOnlyError, MaxSlots);
        return false;
    }
    return true;
}

qint64 DataFile::lengthBeforeWrite(StoreError::Kind cannot, StoreError* message)
{
    // Writing through a file that was deleted or replaced would put the record where nobody will
    // ever read it. fileIdentity asks only for what is compared, and the length is asked for
    // alone: a full stat right after the last write's fdatasync waits on the file system.
    if (!isFile(m_path)) {
        setError(message, Kind::DataFileReplacedBeforeWrite, m_path);
        return -1;
    }
    const qint64 length = posix_io::fileLength(m_fd);
    if (length < 0) {
        setError(message, cannot, m_path, Why::System, errno);
        return -1;
    }
    // Past MaxSlots the count is cut, and slot count + 1 would be a slot that exists.
    if (exactSlotCountForLength(length) > MaxSlots) {
        setError(message, Kind::CannotWriteNothingWritten, m_path, Why::TooManySlots, 0, MaxSlots);
        return -1;
    }
    return length;
}

bool DataFile::write(int n, const SiteRecord& record, StoreError* message)
{
    return writeBytes(n, slot::encode(record), message);
}

bool DataFile::writeBytes(int n, const QByteArray& slotBytes, StoreError* message)
{
    if (slotBytes.size() != slot::Size) {
        setError(message, Kind::SlotNotWhole, m_path, 0, n, int(slotBytes.size()));
        return false;
    }
    if (!writable(message))
        return false;
    const Kind cannot = Kind::CannotWrite;

    const qint64 oldLength = lengthBeforeWrite(cannot, message);
    if (oldLength < 0)
        return false;
    if (n > MaxSlots) {
        setError(message, Kind::SlotBeyondLimit, m_path, 0, n, MaxSlots);
        return false;
    }
    const int count = slotCountForLength(oldLength);
    if (n < 1 || n > count + 1) {
        setError(message, Kind::SlotBeyondEnd, m_path, 0, n, count);
        return false;
    }

    QByteArray bytes = slotBytes;
    qint64 offset = qint64(n - 1) * slot::Size;
    if (offset > oldLength) {
        // After a short last slot the gap would read as NUL bytes; spaces keep that slot reading
        // exactly as it did before.
        bytes.prepend(QByteArray(offset - oldLength, ' '));
        offset = oldLength;
    }
    const bool extending = offset + bytes.size() > oldLength;

    // The bytes this write covers inside the old length (a whole slot, or a short last slot that
    // is being completed), kept so that a failed write can put them back.
    QByteArray before(qMin<qint64>(bytes.size(), oldLength - offset), Qt::Uninitialized);
    errno = 0;
    if (readFully(m_fd, before.data(), before.size(), offset) != before.size()) {
        setError(message, cannot, m_path, Why::System, errno ? errno : EIO);
        return false;
    }

    bool ok = writeFully(m_fd, bytes.constData(), bytes.size(), offset);
    if (ok && flushData(m_fd) != 0)
        ok = false;
    if (!ok) {
        const int error = errno;
        // A slot half on the disk would count as a slot, or mix old and new bytes; the file goes
        // back to what it was.
        bool restored = writeFully(m_fd, before.constData(), before.size(), offset);
        if (extending) {
            restored = restored && truncateFile(m_fd, oldLength) == 0;
        }
        if (restored)
            flushData(m_fd);
        setError(message, restored ? cannot : Kind::CannotWriteSlotTorn, m_path, Why::System,
                 error);
        if (message)
            message->slot = n;
        return false;
    }
    return true;
}

bool DataFile::writeBatch(const QList<int>& reuse, const char* bytes, int count,
                          StoreError* message)
{
    return writeBatch(
        reuse, count,
        [bytes](int first, int n, char* out) {
            std::memcpy(out, bytes + qsizetype(first) * slot::Size, size_t(n) * slot::Size);
        },
        message);
}

bool DataFile::writeBatch(const QList<int>& reuse, int count, const SlotFill& fill,
                          StoreError* message)
{
    if (!writable(message))
        return false;
    const Kind cannot = Kind::CannotWriteNothingWritten;
    if (count < 0 || reuse.size() > count) {
        setError(message, cannot, m_path, Why::NoSlots);
        return false;
    }
    if (count == 0)
        return true;

    const qint64 oldLength = lengthBeforeWrite(cannot, message);
    if (oldLength < 0)
        return false;
    const int oldCount = slotCountForLength(oldLength);
    const qint64 appended = qint64(count - reuse.size());
    if (qint64(oldCount) + appended > MaxSlots) {
        setError(message, cannot, m_path, Why::AtMostSlots, 0, MaxSlots);
        return false;
    }
    for (int n : reuse) {
        if (n < 1 || n > oldCount) {
            setError(message, Kind::SlotBeyondEnd, m_path, 0, n, oldCount);
            return false;
        }
    }

    // What a failure must put back: the old bytes of every reused slot, and the old bytes from
    // where the new slots begin to the old end (a short last slot, or a part slot past it).
    struct Saved {
        qint64 offset;
        QByteArray bytes;
    };
    std::vector<Saved> saved;
    saved.reserve(size_t(reuse.size()) + 1);
    const auto save = [&](qint64 offset, qint64 length) {
        QByteArray before(qMax<qint64>(0, qMin(length, oldLength - offset)), Qt::Uninitialized);
        errno = 0;
        if (readFully(m_fd, before.data(), before.size(), offset) != before.size())
            return false;
        saved.push_back({offset, std::move(before)});
        return true;
    };
    for (int n : reuse) {
        if (!save(qint64(n - 1) * slot::Size, slot::Size)) {
            setError(message, cannot, m_path, Why::System, errno ? errno : EIO);
            return false;
        }
    }
    qint64 endOffset = qint64(oldCount) * slot::Size;
    qint64 pad = 0;
    if (endOffset > oldLength) {
        // After a short last slot the new slots would start past the end: the gap is filled with
        // spaces, so that slot reads exactly as it did.
        pad = endOffset - oldLength;
        endOffset = oldLength;
    }
    if (appended > 0 && endOffset < oldLength && !save(endOffset, oldLength - endOffset)) {
        setError(message, cannot, m_path, Why::System, errno ? errno : EIO);
        return false;
    }

    bool ok = true;
    int error = 0;
    // The padding first: a reused short last slot is then written whole over it.
    if (appended > 0 && pad > 0) {
        const QByteArray spaces(pad, ' ');
        ok = writeFully(m_fd, spaces.constData(), pad, endOffset);
    }
    // A block of slots at a time: 3072 slots, 1.125 MiB.
    constexpr int Block = ScanBlockSlots;
    QByteArray block(qsizetype(qMin(count, Block)) * slot::Size, Qt::Uninitialized);
    for (qsizetype i = 0; ok && i < reuse.size(); ++i) {
        fill(int(i), 1, block.data());
        ok = writeFully(m_fd, block.constData(), slot::Size, qint64(reuse[i] - 1) * slot::Size);
    }
    qint64 at = endOffset + pad;
    for (int first = int(reuse.size()); ok && first < count; first += Block) {
        const int n = qMin(Block, count - first);
        fill(first, n, block.data());
        ok = writeFully(m_fd, block.constData(), qint64(n) * slot::Size, at);
        at += qint64(n) * slot::Size;
    }
    if (ok && flushData(m_fd) != 0)
        ok = false;
    if (ok)
        return true;
    error = errno;

    bool restored = true;
    for (const Saved& s : saved)
        restored = writeFully(m_fd, s.bytes.constData(), s.bytes.size(), s.offset) && restored;
    restored = restored && truncateFile(m_fd, oldLength) == 0;
    if (restored)
        flushData(m_fd);
    setError(message, restored ? cannot : Kind::CannotWriteNotPutBack, m_path, Why::System, error);
    return false;
}

qint64 DataFile::readSlots(int first, int count, char* buffer, StoreError* message) const
{
    if (m_fd < 0) {
        setError(message, Kind::NoDataFileOpen, m_path);
        return -1;
    }
    if (first < 1 || count < 0) {
        setError(message, Kind::NoSuchSlot, m_path, 0, first);
        return -1;
    }
    const qint64 got =
        readFully(m_fd, buffer, qint64(count) * slot::Size, qint64(first - 1) * slot::Size);
    if (got < 0)
        setError(message, Kind::CannotRead, m_path, errno);
    return got;
}

namespace {

// The 24 flag bytes of a whole slot tested as three 8-byte words: the test runs for every slot a
// scan passes, so it must cost next to nothing beside the read.
constexpr quint64 AllQuestionMarks = 0x3F3F3F3F3F3F3F3FULL;
static_assert(SiteRecord::FlagsWidth == 24 && slot::FlagsOffset == 0);

inline bool wholeSlotDeleted(const char* bytes)
{
    quint64 w[3];
    std::memcpy(w, bytes, sizeof w);
    return ((w[0] ^ AllQuestionMarks) | (w[1] ^ AllQuestionMarks) | (w[2] ^ AllQuestionMarks)) == 0;
}

template <DataFile::Match M> inline bool wholeSlotMatches(const char* bytes)
{
    if constexpr (M == DataFile::Match::Deleted)
        return wholeSlotDeleted(bytes);
    else if constexpr (M == DataFile::Match::NotDeleted)
        return !wholeSlotDeleted(bytes);
    else
        return bytes[slot::FlagsOffset] != '?';
}

// The first slot from index `first` towards `last` (inclusive, either direction) among the whole
// slots at `block` that matches; -1 for none.
template <DataFile::Match M> int findInBlock(const char* block, int first, int last)
{
    if (first <= last) {
        for (int i = first; i <= last; ++i) {
            if (wholeSlotMatches<M>(block + qsizetype(i) * slot::Size))
                return i;
        }
    } else {
        for (int i = first; i >= last; --i) {
            if (wholeSlotMatches<M>(block + qsizetype(i) * slot::Size))
                return i;
        }
    }
    return -1;
}

int findInBlock(DataFile::Match match, const char* block, int first, int last)
{
    switch (match) {
    case DataFile::Match::Deleted:
        return findInBlock<DataFile::Match::Deleted>(block, first, last);
    case DataFile::Match::NotDeleted:
        return findInBlock<DataFile::Match::NotDeleted>(block, first, last);
    case DataFile::Match::FirstFlagNotQuestion:
        return findInBlock<DataFile::Match::FirstFlagNotQuestion>(block, first, last);
    }
    return -1;
}

// A short slot (the last of a file of odd length): its missing bytes are spaces.
bool shortSlotMatches(DataFile::Match match, const char* bytes, qsizetype size)
{
    switch (match) {
    case DataFile::Match::Deleted:
        return slot::bytesDeleted(bytes, size);
    case DataFile::Match::NotDeleted:
        return !slot::bytesDeleted(bytes, size);
    case DataFile::Match::FirstFlagNotQuestion:
        return bytes[slot::FlagsOffset] != '?';
    }
    return false;
}

} // namespace

int DataFile::scan(int from, int to, Match match, SiteRecord* record, StoreError* message) const
{
    if (m_fd < 0) {
        setError(message, Kind::NoDataFileOpen, m_path);
        return -1;
    }
    struct statx st {}; // the size alone, as in slotCount()
    if (::statx(m_fd, "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0) {
        setError(message, Kind::CannotRead, m_path, errno);
        return -1;
    }
    const qint64 length = qint64(st.stx_size);
    const int count = slotCountForLength(length);
    const bool forward = from <= to;
    // Slots outside the file are not there to match.
    if (forward) {
        from = qMax(from, 1);
        to = qMin(to, count);
        if (from > to)
            return 0;
    } else {
        from = qMin(from, count);
        to = qMax(to, 1);
        if (from < to)
            return 0;
    }

    if (!m_scanBlock) {
        void* memory = nullptr;
        if (::posix_memalign(&memory, size_t(::sysconf(_SC_PAGESIZE)), ScanBlockBytes) != 0) {
            setError(message, Kind::CannotRead, m_path, ENOMEM);
            return -1;
        }
        m_scanBlock = static_cast<char*>(memory);
    }
    char* const block = m_scanBlock;

    // Block by block in the scan's direction; each block is read whole from its page-aligned start
    // (the slots of it outside the range are read but not tested).
    int n = from;
    while (forward ? n <= to : n >= to) {
        const int blockIndex = (n - 1) / ScanBlockSlots;
        const int firstSlot = blockIndex * ScanBlockSlots + 1;
        const qint64 blockOffset = qint64(firstSlot - 1) * slot::Size;
        const int lastInRange =
            forward ? qMin(to, firstSlot + ScanBlockSlots - 1) : qMax(to, firstSlot);
        // Forward, the block is needed up to the last slot of the range in it; backward, up to
        // the slot the scan starts from.
        const int highest = forward ? lastInRange : n;
        const qint64 want =
            qMin<qint64>(qint64(highest - firstSlot + 1) * slot::Size, length - blockOffset);
        const qint64 got = want > 0 ? readFully(m_fd, block, want, blockOffset) : 0;
        if (got < 0) {
            setError(message, Kind::CannotRead, m_path, errno);
            return -1;
        }
        // Slots wholly read, as indexes in the block; past them lies at most one short slot,
        // then nothing (the file was shortened since it was measured).
        const int whole = int(got / slot::Size);
        const qsizetype tail = got % slot::Size;
        const int first = n - firstSlot;
        const int last = lastInRange - firstSlot;

        int hit = -1;
        bool gone = false;
        if (forward) {
            const int wholeLast = qMin(last, whole - 1);
            if (first <= wholeLast)
                hit = findInBlock(match, block, first, wholeLast);
            if (hit < 0 && last >= whole) {
                const bool shortInRange = tail > 0 && whole >= first;
                if (shortInRange &&
                    shortSlotMatches(match, block + qsizetype(whole) * slot::Size, tail))
                    hit = whole;
                else if (!shortInRange || last > whole)
                    gone = true;
            }
        } else {
            int start = first;
            if (start >= whole) {
                // Only the starting slot can lie past the whole ones (the read stops at it).
                if (start == whole && tail > 0) {
                    if (shortSlotMatches(match, block + qsizetype(whole) * slot::Size, tail))
                        hit = whole;
                    --start;
                } else {
                    gone = true;
                }
            }
            if (hit < 0 && !gone && start >= last)
                hit = findInBlock(match, block, start, last);
        }
        if (hit >= 0) {
            const qsizetype at = qsizetype(hit) * slot::Size;
            if (record)
                *record = slot::decode(block + at, qMin<qsizetype>(got - at, slot::Size));
            return firstSlot + hit;
        }
        if (gone)
            return 0;
        n = forward ? lastInRange + 1 : lastInRange - 1;
    }
    return 0;
}

qint64 DataFile::length() const
{
    return m_fd < 0 ? -1 : posix_io::fileLength(m_fd);
}

bool DataFile::putBack(const std::vector<std::pair<int, QByteArray>>& slotBytes, qint64 length,
                       StoreError* message)
{
    if (!writable(message))
        return false;
    const Kind cannot = Kind::CannotWrite;
    if (lengthBeforeWrite(cannot, message) < 0)
        return false;
    bool ok = true;
    for (const auto& [n, bytes] : slotBytes) {
        if (n < 1 || bytes.size() != slot::Size ||
            (length >= 0 && qint64(n - 1) * slot::Size >= length)) {
            setError(message, Kind::CannotWriteSlot, m_path, 0, n);
            return false;
        }
    }
    for (const auto& [n, bytes] : slotBytes)
        ok = ok && writeFully(m_fd, bytes.constData(), slot::Size, qint64(n - 1) * slot::Size);
    if (ok && length >= 0 && posix_io::fileLength(m_fd) != length)
        ok = truncateFile(m_fd, length) == 0;
    if (ok)
        ok = flushData(m_fd) == 0;
    if (!ok) {
        setError(message, cannot, m_path, Why::System, errno ? errno : EIO);
        return false;
    }
    return true;
}

bool DataFile::appendBytesAt(qint64 offset, int fromFd, qint64 fromOffset, qint64 length,
                             StoreError* message)
{
    if (!writable(message))
        return false;
    const Kind cannot = Kind::CannotWrite;
    if (lengthBeforeWrite(cannot, message) < 0)
        return false;
    constexpr qint64 Block = ScanBlockBytes;
    QByteArray block(qsizetype(qMin(length, Block)), Qt::Uninitialized);
    bool ok = true;
    for (qint64 done = 0; ok && done < length;) {
        const qint64 n = qMin(Block, length - done);
        ok = readFully(fromFd, block.data(), n, fromOffset + done) == n &&
             writeFully(m_fd, block.constData(), n, offset + done);
        done += n;
    }
    if (!ok) {
        setError(message, cannot, m_path, Why::System, errno ? errno : EIO);
        return false;
    }
    return true;
}

qint64 DataFile::readAt(qint64 offset, qint64 length, char* buffer, StoreError* message) const
{
    if (m_fd < 0) {
        setError(message, Kind::NoDataFileOpen, m_path);
        return -1;
    }
    const qint64 got = readFully(m_fd, buffer, length, offset);
    if (got < 0)
        setError(message, Kind::CannotRead, m_path, errno);
    return got;
}
