#pragma once

#include <QString>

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
    // the program opened it), else it was replaced behind its back. False with `message` on
    // failure.
    bool open(const QString& path, quint64 device, quint64 inode, QString* message);

    // Slots in the file as opened (its length rounded as the data file counts it).
    int slotCount() const { return m_count; }

    // Reads the block holding slots first .. first + blockSlots - 1 (cut at slotCount()) and
    // returns the number of slots in it, 0 at the end, -1 on a failure (with `message`). A short
    // last slot reads filled up with spaces, as the data file reads it. The bytes stay valid until
    // the next read; 64 bytes past the last slot are readable (spaces), so a test of a byte pair
    // may look one byte past the end.
    int read(int first, QString* message);
    const char* data() const { return m_block; }

    static constexpr int BlockSlots = 3072;
    static constexpr int Padding = 64;

private:
    int m_fd = -1;
    int m_count = 0;
    qint64 m_length = 0;
    QString m_path;
    char* m_block = nullptr;
};
