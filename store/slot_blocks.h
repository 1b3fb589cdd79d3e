#pragma once

#include "store/store_error.h"

#include <QString>
#include <atomic>
#include <functional>

// The data file read block by block for a whole-list command (FIND, DUPLICATES) that may run off
// the GUI thread: a read-only descriptor of its own, opened by path and checked to be the very
// file the program has open, and one page-aligned block, a whole number of slots and pages, so
// every read starts on a page boundary of the file. Nothing is ever written.
class SlotBlocks {
public:
    SlotBlocks() = default;
    ~SlotBlocks();
    SlotBlocks(const SlotBlocks&) = delete;
    SlotBlocks& operator=(const SlotBlocks&) = delete;

    // Opens `path`; when `device` or `inode` is not 0 the file must be that one (the data file as
    // the program opened it), else it was replaced behind its back. False with `error` on
    // failure.
    bool open(const QString& path, quint64 device, quint64 inode, StoreError* error);
    // Blocks of `blockSlots` slots (BlockSlots, as opened, or HalfBlockSlots) from now on. False
    // with `error` when there is no memory for one.
    bool setBlockSlots(int blockSlots, StoreError* error);

    // Slots in the file as opened (its length rounded as the data file counts it).
    int slotCount() const { return m_count; }

    // Slots in each block as opened.
    int blockSlots() const { return m_blockSlots; }

    // Reads the block holding slots first .. first + blockSlots() - 1 (cut at slotCount()) and
    // returns the number of slots in it, 0 at the end, -1 on a failure (with `error`). A short
    // last slot reads filled up with spaces, as the data file reads it. The bytes stay valid until
    // the next read; 64 bytes past the last slot are readable (spaces), so a test of a byte pair
    // may look one byte past the end.
    int read(int first, StoreError* error);
    const char* data() const { return m_block; }
    // The 384 bytes of slot n (1 <= n <= slotCount()) into `bytes`, a short slot filled up with
    // spaces. False with `error` on a failure or a slot that is no longer there.
    bool readSlot(int n, char* bytes, StoreError* error) const;

    // What a whole-list command does with each block: its bytes, the number of its first slot
    // and its slot count. False stops the walk.
    using BlockBody = std::function<bool(const char* data, int first, int count)>;
    enum class Walk { Done, Stopped, Cancelled, Failed };
    // Every block from slot 1 to the end, in order, through `body`, each read into the one block
    // right before its work (so the work finds it in the processor's cache), or where it lies in a
    // mapping of the file (see forEachBlockInLanes). Stops before the next block once `cancel` is
    // set.
    Walk forEachBlock(const BlockBody& body, const std::atomic<bool>* cancel, StoreError* error);

    // The same walk on `lanes` threads, the calling thread being lane 0: the lanes take the blocks
    // in turn from slot 1 on, each read into a block of its lane's own, so `body` runs on several
    // threads at once (`lane` tells which, 0 .. lanes - 1); one lane's blocks come in slot order,
    // the lanes' interleave. After each of its blocks lane 0 calls `progress` with the count of
    // slots done by every lane. Every lane stops before its next block once `cancel` is set, a read
    // fails or a body returns false. A lane that cannot be started leaves its blocks to the others.
    //
    // The blocks the file holds whole, with the padding after them, are not copied: `data` points
    // into a read-only mapping of the file, the padding being the next slot's bytes, and is valid
    // during the call only. A block the file no longer holds whole when it is taken is read as
    // above; one the file is cut into while `body` reads it reads as zero bytes from the cut on,
    // and the walk fails (ShorterWhileRead) once `body` returns.
    using LaneBody = std::function<bool(int lane, const char* data, int first, int count)>;
    Walk forEachBlockInLanes(int lanes, const LaneBody& body, const std::atomic<bool>* cancel,
                             StoreError* error, const std::function<void(int done)>& progress = {});

    // How many lanes a walk of `slotCount` slots takes: `asked` when it is above 0 (at most
    // `most`), else one lane for every four blocks, as many as this process may run at once, at
    // most `most` (at most MostLanes).
    static int lanesFor(int slotCount, int asked = 0, int most = MaxLanes);
    // The lanes of a whole-list command that works on its own lanes' memory only (the search for
    // a free slot, IMPORT's pieces).
    static constexpr int MaxLanes = 4;
    // The most lanes a walk takes: FIND, whose lanes only read and mark, and DUPLICATES, whose
    // hashing is most of its work, take as many on a machine with more processors, as the
    // memory's speed allows more than four to gain.
    static constexpr int MostLanes = 8;
    // The processors this process may run on.
    static int processorsAllowed();

    // The data file's own scan block: 1.125 MiB, 288 pages.
    static constexpr int BlockSlots = 3072;
    // Half of one, for FIND on more than four lanes: eight lanes hold no more memory than four of
    // whole blocks.
    static constexpr int HalfBlockSlots = BlockSlots / 2;
    static constexpr int Padding = 64;
    // The pieces of the page cache whose mapped pages leave the process's memory at once.
    static constexpr int StretchPieces = 4;

private:
    int readInto(char* block, int first, StoreError* error) const;

    int m_fd = -1;
    int m_count = 0;
    int m_blockSlots = BlockSlots;
    qint64 m_length = 0;
    QString m_path;
    char* m_block = nullptr;
};
