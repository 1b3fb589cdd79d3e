#include "store/slot_blocks.h"

#include "store/cut_guard.h"
#include "store/data_file.h"
#include "store/site_record.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sched.h>
#include <sys/mman.h>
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

// The largest piece the page cache may hold a file in: a huge page, aligned.
std::size_t largestPageCachePiece()
{
    std::size_t size = std::size_t(2) << 20;
    if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "re")) {
        unsigned long long bytes = 0;
        if (std::fscanf(f, "%llu", &bytes) == 1 && bytes >= 4096 && (bytes & (bytes - 1)) == 0)
            size = std::size_t(bytes);
        std::fclose(f);
    }
    return size;
}

// The file `fd` of `length` bytes mapped read-only at an address aligned to `align`, or nothing
// when the system will not map it.
const char* mapAligned(int fd, std::size_t length, std::size_t align)
{
    const std::size_t room = length + align;
    void* space =
        ::mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (space == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(space);
    const std::uintptr_t at = (begin + align - 1) & ~std::uintptr_t(align - 1);
    void* file =
        ::mmap(reinterpret_cast<void*>(at), length, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0);
    if (file == MAP_FAILED) {
        ::munmap(space, room);
        return nullptr;
    }
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t fileEnd = (at + length + page - 1) & ~(page - 1);
    if (at > begin)
        ::munmap(space, at - begin);
    if (begin + room > fileEnd)
        ::munmap(reinterpret_cast<void*>(fileEnd), begin + room - fileEnd);
    return static_cast<const char*>(file);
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
    // The file is mapped for the walk, so that the lanes read its blocks where they lie in the
    // page cache instead of copying each out first. A block whose slots and padding the file no
    // longer holds whole when it is taken is read as before (so is every block of a file the
    // system will not map); one cut while it is read fails the walk.
    //
    // The mapping's pages leave this process's memory (they stay in the page cache) once the
    // blocks over them are done. A read's page fault may map the pages of the page cache's whole
    // piece of the file around it (up to one huge page, aligned in the file, and the mapping is
    // aligned alike), so a piece goes once every block reaching into it (with its padding) is
    // done, or a later fault would map it again; and the pieces go a few at a time, as each time
    // the other lanes' processors are asked to forget them.
    static const std::size_t piece = largestPageCachePiece();
    const auto mapLength = std::size_t(m_length);
    const char* map =
        blocks > 1 && CutGuard::install() ? mapAligned(m_fd, mapLength, piece) : nullptr;
    const std::size_t blockBytes = std::size_t(m_blockSlots) * slot::Size;
    const std::size_t pieces = map ? (mapLength + piece - 1) / piece : 0;
    const auto piecesOf = [&](int index) {
        const std::size_t begin = std::size_t(index) * blockBytes;
        const std::size_t end = std::min(begin + blockBytes + Padding, mapLength);
        return std::pair(begin / piece, (end - 1) / piece + 1);
    };
    std::mutex doneLock;                           // guards the two below
    std::vector<std::uint16_t> readers(pieces, 0); // blocks not done reaching into a piece
    std::vector<std::size_t> ready;                // pieces done, still mapped
    for (int index = 0; map && index < blocks; ++index) {
        const auto [from, to] = piecesOf(index);
        for (std::size_t p = from; p < to; ++p)
            ++readers[p];
    }
    const auto releaseReady = [&](std::vector<std::size_t> done) {
        std::sort(done.begin(), done.end());
        for (std::size_t i = 0; i < done.size();) {
            std::size_t j = i + 1;
            while (j < done.size() && done[j] == done[j - 1] + 1)
                ++j;
            const std::size_t begin = done[i] * piece;
            const std::size_t end = std::min(done[j - 1] * piece + piece, mapLength);
            ::madvise(const_cast<char*>(map) + begin, end - begin, MADV_DONTNEED);
            i = j;
        }
    };
    const auto blockFinished = [&](int index) {
        std::vector<std::size_t> done;
        {
            const std::lock_guard<std::mutex> lock(doneLock);
            const auto [from, to] = piecesOf(index);
            for (std::size_t p = from; p < to; ++p) {
                if (--readers[p] == 0)
                    ready.push_back(p);
            }
            if (ready.size() < std::size_t(StretchPieces))
                return;
            done.swap(ready);
        }
        releaseReady(std::move(done));
    };
    // Whether the file still holds `end` bytes.
    const auto holds = [this](qint64 end) {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 && qint64(st.st_size) >= end;
    };
    // Block `index` read where it lies: false when it must be read as before (nothing was done).
    // Sets `stopped` when the walk stops after it.
    const auto mapped = [&](int lane, int index, bool* stopped) {
        const int first = 1 + index * m_blockSlots;
        const int count = std::min(m_blockSlots, m_count - first + 1);
        const qint64 offset = qint64(first - 1) * slot::Size;
        const qint64 size = qint64(count) * slot::Size;
        if (offset + size + Padding > m_length || !holds(offset + size + Padding))
            return false;
        const char* data = map + offset;
        bool ok = false;
        bool cut = false;
        {
            const CutGuard guard(data, std::size_t(size) + Padding);
            ok = body(lane, data, first, count);
            cut = guard.cut();
        }
        blockFinished(index);
        // A page that could not be read faults as a page past the end does: a file still as
        // long failed to read (an error of the disk), else it was cut.
        if (cut && holds(offset + size + Padding))
            stopWith(Walk::Failed, StoreError::about(Kind::CannotRead, m_path, EIO));
        else if (cut)
            stopWith(Walk::Failed, StoreError::about(Kind::ShorterWhileRead, m_path));
        else if (!ok)
            stopWith(Walk::Stopped, {});
        else {
            const int done = slotsDone.fetch_add(count, std::memory_order_relaxed) + count;
            if (lane == 0 && progress)
                progress(done);
            return true;
        }
        *stopped = true;
        return true;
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
            if (map) {
                bool stopped = false;
                if (mapped(lane, index, &stopped)) {
                    if (stopped)
                        return;
                    continue;
                }
                blockFinished(index);
            }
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
    if (map)
        ::munmap(const_cast<char*>(map), mapLength);
    if (outcome == Walk::Failed && error)
        *error = firstError;
    return outcome;
}
