#include "commands/append_record.h"

#include "commands/messages.h"
#include "commands/record_access.h"
#include "store/slot_blocks.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace commands {

namespace {

// The first deleted slot of 1 .. `to` of a large file, read on several threads: the lanes take the
// blocks in order, and a lane that finds a deleted slot stops the walk, which every block before
// it has been taken by then and is searched whole. The earliest hit wins (its record is not
// read). Nothing when one lane would do (the data file's own scan then).
std::optional<SlotFound> firstDeletedInLanes(const RunState& run, int to)
{
    const int lanes = SlotBlocks::lanesFor(to);
    if (lanes < 2)
        return std::nullopt;
    SlotBlocks blocks;
    StoreError report;
    const DataFile& file = run.data_handle;
    SlotFound found;
    if (!blocks.open(file.path(), file.device(), file.inode(), &report)) {
        found.error = CommandError::of(report);
        return found;
    }
    std::atomic<int> earliest{std::numeric_limits<int>::max()};
    const SlotBlocks::Walk walk = blocks.forEachBlockInLanes(
        lanes,
        [&](int, const char* data, int first, int count) {
            const int last = std::min(first + count - 1, to);
            for (int n = first; n <= last; ++n) {
                if (slot::bytesDeleted(data + qsizetype(n - first) * slot::Size, slot::Size)) {
                    int seen = earliest.load();
                    while (n < seen && !earliest.compare_exchange_weak(seen, n)) {
                    }
                    return false;
                }
            }
            return last == first + count - 1;
        },
        nullptr, &report);
    if (walk == SlotBlocks::Walk::Failed) {
        found.error = CommandError::of(report);
        return found;
    }
    const int earliestFound = earliest.load();
    found.slot = earliestFound <= to ? earliestFound : 0;
    return found;
}

} // namespace

RecordOutcome append(RunState& run, const EntryFields& entry)
{
    if (auto error = dataFileUnwritable(run))
        return RecordOutcome::failed(*error);
    // 1-2. The first deleted slot of 1 .. rec_count; an empty file has none to reuse. The search
    // starts past the slots known not to be deleted (none, unless every change since the last
    // search went through the journal and kept that up to date).
    FreeSlotHint& freeSlots = run.safety.freeSlots();
    const int from = freeSlots.searchFrom(run.data_handle, run.safety.journalIfOpen());
    int reused = 0;
    if (run.rec_count > 0 && from <= run.rec_count) {
        // From slot 1 the whole file may have to be read: on several threads when it is large.
        const std::optional<SlotFound> inLanes =
            from == 1 ? firstDeletedInLanes(run, run.rec_count) : std::nullopt;
        const SlotFound found =
            inLanes ? *inLanes : findSlot(run, from, run.rec_count, DataFile::Match::Deleted);
        if (found.error)
            return RecordOutcome::failed(*found.error);
        reused = found.slot;
    }
    freeSlots.found(reused > 0 ? reused : run.rec_count + 1);
    const SiteRecord record = entryRecord(run, entry);
    RecordOutcome outcome;
    if (reused > 0) {
        // 3. The first deleted slot takes the entry; rec_count, dsp_no and the caption stay.
        if (std::optional<CommandError> failed = writeRecord(run, reused, record))
            return RecordOutcome::failed(*failed);
        outcome.written = reused;
        outcome.status = messages::slotWritten(QStringLiteral("RECORD APPEND"), reused);
        outcome.clearEntry = true;
        return outcome;
    }
    // 4. A new slot at the end: rec_count grows, the caption is rebuilt, the entry cleared.
    if (std::optional<CommandError> failed = writeRecord(run, run.rec_count + 1, record))
        return RecordOutcome::failed(*failed);
    ++run.rec_count;
    outcome.written = run.rec_count;
    outcome.status = messages::slotWritten(QStringLiteral("RECORD APPEND"), run.rec_count);
    outcome.refreshCaption = true;
    outcome.clearEntry = true;
    return outcome;
}

} // namespace commands
