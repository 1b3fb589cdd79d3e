#include "commands/append_record.h"

#include "commands/messages.h"
#include "commands/record_access.h"

namespace commands {

RecordOutcome append(RunState& run, const EntryFields& entry)
{
    if (auto error = dataFileUnwritable(run))
        return RecordOutcome::failed(*error);
    // 1-2. The first deleted slot of 1 .. rec_count; an empty file has none to reuse. The search
    // starts past the slots known not to be deleted (none, unless every change since the last
    // search went through the journal and kept that up to date).
    std::optional<CommandError> error;
    FreeSlotHint& freeSlots = run.safety.freeSlots();
    const int from = freeSlots.searchFrom(run.data_handle, run.safety.journalIfOpen());
    const int reused =
        run.rec_count == 0 || from > run.rec_count
            ? 0
            : findSlot(run, from, run.rec_count, DataFile::Match::Deleted, nullptr, &error);
    if (reused < 0)
        return RecordOutcome::failed(*error);
    freeSlots.found(reused > 0 ? reused : run.rec_count + 1);
    const SiteRecord record = entryRecord(run, entry);
    RecordOutcome outcome;
    if (reused > 0) {
        // 3. The first deleted slot takes the entry; rec_count, dsp_no and the caption stay.
        if (!writeRecord(run, reused, record, &error))
            return RecordOutcome::failed(*error);
        outcome.written = reused;
        outcome.status = messages::slotWritten(QStringLiteral("RECORD APPEND"), reused);
        outcome.clearEntry = true;
        return outcome;
    }
    // 4. A new slot at the end: rec_count grows, the caption is rebuilt, the entry cleared.
    if (!writeRecord(run, run.rec_count + 1, record, &error))
        return RecordOutcome::failed(*error);
    ++run.rec_count;
    outcome.written = run.rec_count;
    outcome.status = messages::slotWritten(QStringLiteral("RECORD APPEND"), run.rec_count);
    outcome.refreshCaption = true;
    outcome.clearEntry = true;
    return outcome;
}

} // namespace commands
