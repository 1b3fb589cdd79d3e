#pragma once

#include "commands/command_error.h"
#include "commands/scan_kernel.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// DUPLICATES: the groups of live entries whose addresses name the same site (addressKey: trailing
// spaces and one trailing "/" dropped, scheme and host in any case), largest group first, each in
// slot order. Entries with no address are in no group. Never writes.
struct DuplicateOutcome {
    enum class Status { Done, Cancelled, Failed };
    Status status = Status::Done;
    std::vector<int> members;          // slot numbers, the groups one after the other
    std::vector<int> groupStarts;      // where each group begins in `members`
    int slotCount = 0;                 // slots in the file searched
    std::optional<CommandError> error; // why it failed
    // The search's own memory (its blocks, tables and keys), given back when the last copy of
    // this pointer goes: a caller that hands the groups on may keep it until they are on their
    // way, so that the giving back is not waited for.
    std::shared_ptr<const void> workingMemory;

    int groupCount() const { return int(groupStarts.size()); }
    // The group of members[i], from 1.
    int groupOf(std::size_t i) const;
};

// Reads the data file at `path` (when `device` or `inode` is not 0, it must still be that file)
// in blocks, on the lanes of the block walk: each live address is hashed where it lies; slots of
// one block whose hashes meet are compared by their keys while the block is at hand, slots of
// different blocks once the lanes' hashes are merged (only those addresses are read again). No
// allocation is made for a slot that meets no other. Stops once `cancel` is set.
DuplicateOutcome findDuplicates(const QString& path, quint64 device, quint64 inode,
                                const std::atomic<bool>* cancel = nullptr,
                                const std::function<void(int done, int total)>& progress = {});

// The same with the byte scan's kernel and the number of threads named (tests run each kernel the
// processor has, on one thread and on several).
DuplicateOutcome findDuplicatesWith(ScanWay way, const QString& path, quint64 device, quint64 inode,
                                    const std::atomic<bool>* cancel = nullptr,
                                    const std::function<void(int done, int total)>& progress = {});
