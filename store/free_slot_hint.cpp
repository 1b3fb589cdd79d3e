/*
 * Remembers the slot from which a search for a free one can start, with a stamp of the data file
 * and a mark of the newest journal record. The number counts only while both still match;
 * otherwise a search starts at slot 1. It is kept in memory and in a small checksummed file, which
 * is read at the first query after reset(). searchFrom() and found() bracket a search and update
 * memory alone, while written() also saves the file.
 */
#include "store/free_slot_hint.h"

#include "store/data_file.h"
#include "store/journal.h"
#include "store/posix_io.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr char Magic[4] = {'Z', 'F', 'S', '1'};
// The checksum is stored right behind the 60 bytes it covers.
constexpr int CrcOffset = 60;

// The data file as it is now, by its path; nothing when the path no longer names the open file.
std::optional<FreeSlotHint::Stamp> stampOf(const DataFile& file)
{
    if (!file.isOpen())
        return std::nullopt;
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(file.path()).constData(), 0,
                STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &st) != 0)
        return std::nullopt;
    // statx may succeed without filling every field asked for; the mask tells which ones hold real
    // values.
    constexpr unsigned Wanted = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    if ((st.stx_mask & Wanted) != Wanted)
        return std::nullopt;
    FreeSlotHint::Stamp stamp;
    stamp.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    stamp.inode = quint64(st.stx_ino);
    if (stamp.device != file.device() || stamp.inode != file.inode())
        return std::nullopt;
    stamp.length = qint64(st.stx_size);
    stamp.modified = qint64(st.stx_mtime.tv_sec);
    stamp.modifiedNs = st.stx_mtime.tv_nsec;
    stamp.changed = qint64(st.stx_ctime.tv_sec);
    stamp.changedNs = st.stx_ctime.tv_nsec;
    // A file system that keeps whole seconds cannot tell a change made in the same second.
    if (stamp.modifiedNs == 0 && stamp.changedNs == 0)
        return std::nullopt;
    return stamp;
}

// The journal's newest record by its stored checksum, with a bit above it; 0 for an empty
// journal, nothing for one that is not open.
constexpr quint64 HasRecord = quint64(1) << 32;
// The bit above the 32-bit checksum keeps a record whose checksum happens to be 0 distinct from an
// empty journal.
std::optional<quint64> journalMark(const Journal& journal)
{
    if (!journal.isOpen())
        return std::nullopt;
    if (journal.records().empty())
        return 0;
    const QByteArray stored = journal::encode(journal.records().back());
    return HasRecord | qFromLittleEndian<quint32>(stored.constData() + journal::ChecksumOffset);
}

} // namespace

QString FreeSlotHint::pathFor(const QString& dataPath)
{
    return Journal::pathFor(dataPath) + QStringLiteral(".free");
}

// Touches no file: Unread makes the next known() load the saved hint, and an empty path leaves
// nothing to load.
void FreeSlotHint::reset(const QString& dataPath)
{
    m_path = dataPath.isEmpty() ? QString() : pathFor(dataPath);
    m_state = dataPath.isEmpty() ? State::Unknown : State::Unread;
    m_searchStamp.reset();
}

void FreeSlotHint::readFile()
{
    // Set first, so that every early return below leaves the hint unknown and the file is not
    // tried again until reset().
    m_state = State::Unknown;
    // O_NONBLOCK keeps the open from waiting on a FIFO under this name, and O_NOFOLLOW refuses a
    // symbolic link.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st {};
    char bytes[FileSize];
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                      st.st_size == FileSize &&
                      posix_io::readFully(fd, bytes, FileSize, 0) == FileSize;
    ::close(fd);
    if (!read || std::memcmp(bytes, Magic, sizeof Magic) != 0 ||
        qFromLittleEndian<quint32>(bytes + CrcOffset) != journal::crc32(bytes, CrcOffset))
        return;
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes + at); };
    const auto i64 = [&](int at) { return qFromLittleEndian<qint64>(bytes + at); };
    const quint32 first = u32(4);
    // Checked while still unsigned, so the conversion to int below cannot overflow.
    if (first < 1 || first > quint32(DataFile::MaxSlots))
        return;
    m_first = int(first);
    m_stamp.device = quint64(i64(8));
    m_stamp.inode = quint64(i64(16));
    m_stamp.length = i64(24);
    m_stamp.modified = i64(32);
    m_stamp.modifiedNs = u32(40);
    m_stamp.changedNs = u32(44);
    m_stamp.changed = i64(48);
    // The file keeps only the low 32 bits. The upper bit can be put back because written() saves
    // nothing for an empty journal.
    m_journalMark = HasRecord | u32(56);
    m_state = State::Known;
}

std::optional<int> FreeSlotHint::known(const DataFile& file, const Journal& journal)
{
    if (m_state == State::Unread)
        readFile();
    if (m_state != State::Known)
        return std::nullopt;
    const std::optional<Stamp> now = stampOf(file);
    const std::optional<quint64> mark = journalMark(journal);
    // The slot after the last is still a valid answer: with 10 slots, 11 passes and 12 does not.
    if (!now || !mark || !(*now == m_stamp) || *mark != m_journalMark ||
        qint64(m_first) > DataFile::exactSlotCountForLength(now->length) + 1)
        return std::nullopt;
    return m_first;
}

int FreeSlotHint::searchFrom(const DataFile& file, const Journal& journal)
{
    const std::optional<int> n = known(file, journal);
    // Stamped before the caller searches, so a change to the data file during the search leaves
    // found() with a stamp that no longer matches.
    m_searchStamp = stampOf(file);
    const std::optional<quint64> mark = journalMark(journal);
    if (!mark)
        m_searchStamp.reset();
    m_searchMark = mark.value_or(0);
    return n.value_or(1);
}

void FreeSlotHint::found(int n)
{
    // Needs a stamp from searchFrom() and uses it up, so a second call without a new search
    // changes nothing.
    if (!m_searchStamp || n < 1)
        return;
    m_state = State::Known;
    m_first = n;
    m_stamp = *m_searchStamp;
    m_journalMark = m_searchMark;
    m_searchStamp.reset();
}

void FreeSlotHint::forget()
{
    m_state = State::Unknown;
    m_searchStamp.reset();
}

// Gives the hint after a write to one slot. With n = 5, deleting slot 3 gives 3, filling slot 5
// gives 6 and filling slot 8 leaves 5. Slot 6 has not been looked at, so the result is a place to
// start from.
int FreeSlotHint::after(int n, int slot, bool deleted)
{
    if (deleted)
        return qMin(n, slot);
    return slot == n ? n + 1 : n;
}

// The stamp and mark are taken at the call, so the data file and the journal must both have their
// new contents by then.
void FreeSlotHint::written(int n, const DataFile& file, const Journal& journal)
{
    m_state = State::Unknown;
    m_searchStamp.reset();
    const std::optional<Stamp> now = stampOf(file);
    const std::optional<quint64> mark = journalMark(journal);
    // Without a stamp, a journal record or a path, the old number is dropped too, as it described
    // the state before the write.
    if (!now || !mark || *mark == 0 || m_path.isEmpty() || n < 1)
        return;
    m_state = State::Known;
    m_first = n;
    m_stamp = *now;
    m_journalMark = *mark;

    char bytes[FileSize] = {};
    std::memcpy(bytes, Magic, sizeof Magic);
    qToLittleEndian<quint32>(quint32(n), bytes + 4);
    qToLittleEndian<quint64>(m_stamp.device, bytes + 8);
    qToLittleEndian<quint64>(m_stamp.inode, bytes + 16);
    qToLittleEndian<qint64>(m_stamp.length, bytes + 24);
    qToLittleEndian<qint64>(m_stamp.modified, bytes + 32);
    qToLittleEndian<quint32>(m_stamp.modifiedNs, bytes + 40);
    qToLittleEndian<quint32>(m_stamp.changedNs, bytes + 44);
    qToLittleEndian<qint64>(m_stamp.changed, bytes + 48);
    // The cast drops the upper bit, leaving the record's checksum.
    qToLittleEndian<quint32>(quint32(m_journalMark), bytes + 56);
    qToLittleEndian<quint32>(journal::crc32(bytes, CrcOffset), bytes + CrcOffset);
    // Written over the old one in place: a link, a file of another kind, size or with other names
    // under this name is left alone (the shortcut then lasts only while the program runs).
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return;
    struct stat st {};
    // Size 0 is a file just created by the open above. The write's result is ignored because a
    // partly written hint fails the size or checksum test when read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        (st.st_size == 0 || st.st_size == FileSize))
        posix_io::writeFully(fd, bytes, FileSize, 0);
    ::close(fd);
}
