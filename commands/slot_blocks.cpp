/*
 * Reads a data file in blocks of whole slots through a descriptor of its own. open() must succeed
 * first: it checks the file, fixes the slot count and allocates the block. forEachBlock then walks
 * the file through read() and readInto(), handing each block to the caller's body, while
 * readSlot() fetches one slot into the caller's buffer. The slot count stays as it was at opening,
 * so the reads themselves deal with a file that has become shorter since.
 */
#include "commands/slot_blocks.h"

#include "commands/messages.h"
#include "store/data_file.h"
#include "store/site_record.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The block size is stated in two classes; changing just one stops the build.
static_assert(SlotBlocks::BlockSlots == DataFile::ScanBlockSlots);

namespace {

using Kind = CommandError::Kind;

// The sentence of the failure, composed by the messages module.
void setMessage(QString* message, Kind kind, const QString& path = {}, int systemError = 0,
                int slot = 0)
{
    if (!message)
        return;
    CommandError error = CommandError::about(kind, path, systemError);
    // The slot number travels in `expected`.
    error.expected = slot;
    *message = messages::text(error);
}

} // namespace

SlotBlocks::~SlotBlocks()
{
    if (m_fd >= 0)
        ::close(m_fd);
    std::free(m_block);
}

bool SlotBlocks::open(const QString& path, quint64 device, quint64 inode, QString* message)
{
    m_path = path;
    if (path.isEmpty()) {
        setMessage(message, Kind::NoDataFileOpen);
        return false;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file test
    // below then refuses it.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        setMessage(message, Kind::CannotReadDataFile, path, errno);
        return false;
    }
    struct stat st {};
    // Asks the descriptor, not the path, so the file checked is the one that will be read even if
    // the path is replaced meanwhile.
    if (::fstat(m_fd, &st) != 0) {
        setMessage(message, Kind::CannotReadDataFile, path, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setMessage(message, Kind::ReadNotRegular, path);
        return false;
    }
    // Both numbers 0 means any regular file will do.
    if ((device != 0 || inode != 0) &&
        (quint64(st.st_dev) != device || quint64(st.st_ino) != inode)) {
        setMessage(message, Kind::ReplacedBeforeRead, path);
        return false;
    }
    m_length = qint64(st.st_size);
    m_count = DataFile::slotCountForLength(m_length);
    void* memory = nullptr;
    const std::size_t size = std::size_t(BlockSlots) * slot::Size + Padding;
    // posix_memalign returns its error and does not set errno, hence the fixed ENOMEM.
    if (::posix_memalign(&memory, std::size_t(::sysconf(_SC_PAGESIZE)), size) != 0) {
        setMessage(message, Kind::CannotReadDataFile, path, ENOMEM);
        return false;
    }
    m_block = static_cast<char*>(memory);
    return true;
}

int SlotBlocks::read(int first, QString* message)
{
    if (m_fd < 0 || !m_block) {
        setMessage(message, Kind::NoDataFileOpen);
        return -1;
    }
    return readInto(m_block, first, message);
}

// `bytes` must have room for slot::Size characters. The shared block is not touched, so data()
// stays valid.
bool SlotBlocks::readSlot(int n, char* bytes, QString* message) const
{
    if (m_fd < 0 || n < 1 || n > m_count) {
        setMessage(message, Kind::CannotReadSlot, m_path, 0, n);
        return false;
    }
    qint64 done = 0;
    while (done < slot::Size) {
        const ssize_t got = ::pread(m_fd, bytes + done, size_t(slot::Size - done),
                                    off_t(qint64(n - 1) * slot::Size + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            setMessage(message, Kind::CannotReadDataFile, m_path, errno);
            return false;
        }
        // End of file inside the slot: what was read is kept and the rest filled with spaces
        // below. Nothing read at all means the slot is gone.
        if (got == 0)
            break;
        done += got;
    }
    if (done == 0) {
        setMessage(message, Kind::SlotCutSinceOpened, m_path, 0, n);
        return false;
    }
    std::memset(bytes + done, ' ', size_t(slot::Size - done));
    return true;
}

int SlotBlocks::readInto(char* block, int first, QString* message) const
{
    if (first < 1 || first > m_count)
        return 0;
    // With 7000 slots the blocks start at 1, 3073 and 6145, and the last holds 856.
    int count = qMin(BlockSlots, m_count - first + 1);
    // Widened before multiplying, so that the offset is not computed in int.
    const qint64 offset = qint64(first - 1) * slot::Size;
    const qint64 want = qint64(count) * slot::Size;
    qint64 done = 0;
    while (done < want) {
        const ssize_t got = ::pread(m_fd, block + done, size_t(want - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            setMessage(message, Kind::CannotReadDataFile, m_path, errno);
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    // A short last slot reads filled up with spaces; slots of a file cut since it was opened are
    // not there to read.
    if (done < want)
        count = int((done + slot::Size - 1) / slot::Size);
    const qint64 filled = qint64(count) * slot::Size;
    // The padding is written after the last slot actually read, so `block` needs room for Padding
    // bytes beyond its slots.
    std::memset(block + done, ' ', size_t(filled - done) + Padding);
    return count;
}

SlotBlocks::Walk SlotBlocks::forEachBlock(const BlockBody& body, const std::atomic<bool>* cancel,
                                          QString* message)
{
    if (m_fd < 0 || !m_block) {
        setMessage(message, Kind::NoDataFileOpen);
        return Walk::Failed;
    }
    for (int first = 1; first <= m_count; first += BlockSlots) {
        // Looked at once per block, so a cancel takes effect only after the current body returns.
        // Relaxed order is enough, as the flag guards no other data.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return Walk::Cancelled;
        const int count = read(first, message);
        if (count < 0)
            return Walk::Failed;
        // The file now ends before this block; the walk still counts as Done.
        if (count == 0)
            break;
        if (!body(m_block, first, count))
            return Walk::Stopped;
    }
    return Walk::Done;
}
