#include "store/slot_blocks.h"

#include "store/data_file.h"
#include "store/site_record.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sched.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

static_assert(SlotBlocks::BlockSlots == DataFile::ScanBlockSlots);

namespace {

using Kind = StoreError::Kind;

void setError(StoreError* error, Kind kind, const QString& path = {}, int systemError = 0,
              int slot = 0)
{
    if (error)
        *error = StoreError::about(kind, path, systemError, slot);
}

// A page-aligned block of `count` slots with its padding, or nothing when there is no memory for
// it.
char* newBlock(int count)
{
    void* memory = nullptr;
    const std::size_t size = std::size_t(count) * slot::Size + SlotBlocks::Padding;
    if (::posix_memalign(&memory, std::size_t(::sysconf(_SC_PAGESIZE)), size) != 0)
        return nullptr;
    return static_cast<char*>(memory);
}

} // namespace

SlotBlocks::~SlotBlocks()
{
    if (m_fd >= 0)
        ::close(m_fd);
    std::free(m_block);
}

bool SlotBlocks::open(const QString& path, quint64 device, quint64 inode, StoreError* error)
{
    m_path = path;
    if (path.isEmpty()) {
        setError(error, Kind::NoDataFileOpen);
        return false;
    }
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        setError(error, Kind::CannotRead, path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        setError(error, Kind::CannotRead, path, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, Kind::ReadNotRegular, path);
        return false;
    }
    if ((device != 0 || inode != 0) &&
        (quint64(st.st_dev) != device || quint64(st.st_ino) != inode)) {
        setError(error, Kind::ReplacedBeforeRead, path);
        return false;
    }
    m_length = qint64(st.st_size);
    m_count = DataFile::slotCountForLength(m_length);
    m_block = newBlock(m_blockSlots);
    if (!m_block) {
        setError(error, Kind::CannotRead, path, ENOMEM);
        return false;
    }
    return true;
}

bool SlotBlocks::setBlockSlots(int blockSlots, StoreError* error)
{
    // Either size is a whole number of pages, so every block still starts on a page boundary.
    Q_ASSERT(blockSlots == BlockSlots || blockSlots == HalfBlockSlots);
    const int size = blockSlots == HalfBlockSlots ? HalfBlockSlots : BlockSlots;
    if (size == m_blockSlots && m_block)
        return true;
    char* block = newBlock(size);
    if (!block) {
        setError(error, Kind::CannotRead, m_path, ENOMEM);
        return false;
    }
    std::free(m_block);
    m_block = block;
    m_blockSlots = size;
    return true;
}

int SlotBlocks::read(int first, StoreError* error)
{
    if (m_fd < 0 || !m_block) {
        setError(error, Kind::NoDataFileOpen);
        return -1;
    }
    return readInto(m_block, first, error);
}

bool SlotBlocks::readSlot(int n, char* bytes, StoreError* error) const
{
    if (m_fd < 0 || n < 1 || n > m_count) {
        setError(error, Kind::NoSuchSlot, m_path, 0, n);
        return false;
    }
    qint64 done = 0;
    while (done < slot::Size) {
        const ssize_t got = ::pread(m_fd, bytes + done, size_t(slot::Size - done),
                                    off_t(qint64(n - 1) * slot::Size + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            setError(error, Kind::CannotRead, m_path, errno);
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    if (done == 0) {
        setError(error, Kind::SlotCutSinceOpened, m_path, 0, n);
        return false;
    }
    std::memset(bytes + done, ' ', size_t(slot::Size - done));
    return true;
}

int SlotBlocks::readInto(char* block, int first, StoreError* error) const
{
    if (first < 1 || first > m_count)
        return 0;
    int count = qMin(m_blockSlots, m_count - first + 1);
    const qint64 offset = qint64(first - 1) * slot::Size;
    const qint64 want = qint64(count) * slot::Size;
    qint64 done = 0;
    while (done < want) {
        const ssize_t got = ::pread(m_fd, block + done, size_t(want - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            setError(error, Kind::CannotRead, m_path, errno);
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
    std::memset(block + done, ' ', size_t(filled - done) + Padding);
    return count;
}

SlotBlocks::Walk SlotBlocks::forEachBlock(const BlockBody& body, const std::atomic<bool>* cancel,
                                          StoreError* error)
{
    return forEachBlockInLanes(
        1,
        [&body](int, const char* data, int first, int count) { return body(data, first, count); },
        cancel, error);
}

int SlotBlocks::processorsAllowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1U, std::thread::hardware_concurrency()));
}

int SlotBlocks::lanesFor(int slotCount, int asked, int most)
{
    most = std::clamp(most, 1, MostLanes);
    if (asked > 0)
        return std::min(asked, most);
    const int blocks = slotCount / BlockSlots;
    return std::clamp(std::min(blocks / 4, processorsAllowed()), 1, most);
}

SlotBlocks::Walk SlotBlocks::forEachBlockInLanes(int lanes, const LaneBody& body,
                                                 const std::atomic<bool>* cancel, StoreError* error,
                                                 const std::function<void(int done)>& progress)
{
    if (m_fd < 0 || !m_block) {
        setError(error, Kind::NoDataFileOpen);
        return Walk::Failed;
    }
    const int blocks = (m_count + m_blockSlots - 1) / m_blockSlots;
    lanes = std::clamp(lanes, 1, std::max(1, std::min(blocks, MostLanes)));

    std::atomic<int> nextBlock{0};
    std::atomic<int> slotsDone{0};
    std::atomic<bool> halt{false};
    std::mutex failure; // guards the two below
    Walk outcome = Walk::Done;
    StoreError firstError;
    const auto stopWith = [&](Walk walk, const StoreError& why) {
        const std::lock_guard<std::mutex> lock(failure);
        // A failure outweighs a stop; the first error of the kind is kept.
        if (outcome == Walk::Done || (walk == Walk::Failed && outcome != Walk::Failed)) {
            outcome = walk;
            firstError = why;
        }
        halt.store(true, std::memory_order_relaxed);
    };
    const auto run = [&](int lane, char* block) {
        for (;;) {
            if (halt.load(std::memory_order_relaxed))
                return;
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                stopWith(Walk::Cancelled, {});
                return;
            }
            const int index = nextBlock.fetch_add(1, std::memory_order_relaxed);
            if (index >= blocks)
                return;
            const int first = 1 + index * m_blockSlots;
            StoreError why;
            const int count = readInto(block, first, &why);
            if (count < 0) {
                stopWith(Walk::Failed, why);
                return;
            }
            // A block of no slots: the file was cut since it was opened; the blocks after it
            // read as none too.
            if (count > 0 && !body(lane, block, first, count)) {
                stopWith(Walk::Stopped, {});
                return;
            }
            const int done = slotsDone.fetch_add(count, std::memory_order_relaxed) + count;
            if (lane == 0 && progress)
                progress(done);
        }
    };

    // A lane that runs out of memory fails the walk instead of ending the program; the others
    // stop at their next block.
    const auto guarded = [&](int lane, char* block) {
        try {
            run(lane, block);
        } catch (const std::bad_alloc&) {
            stopWith(Walk::Failed, StoreError::about(Kind::CannotRead, m_path, ENOMEM));
        }
    };

    std::vector<char*> ownBlocks;
    std::vector<std::thread> threads;
    ownBlocks.reserve(std::size_t(lanes)); // no growth, so nothing throws once a lane runs
    threads.reserve(std::size_t(lanes));
    for (int lane = 1; lane < lanes; ++lane) {
        char* block = newBlock(m_blockSlots);
        if (!block)
            break;
        ownBlocks.push_back(block);
        try {
            threads.emplace_back(guarded, lane, block);
        } catch (const std::system_error&) {
            break; // the lanes running take its blocks
        }
    }
    guarded(0, m_block);
    for (std::thread& t : threads)
        t.join();
    for (char* block : ownBlocks)
        std::free(block);
    if (outcome == Walk::Failed && error)
        *error = firstError;
    return outcome;
}
