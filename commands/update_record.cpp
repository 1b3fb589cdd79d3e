#include "commands/update_record.h"

#include "commands/messages.h"
#include "commands/record_access.h"

namespace commands {

RecordOutcome update(RunState& run, const EntryFields& entry)
{
    if (auto error = dataFileUnwritable(run))
        return RecordOutcome::failed(*error);
    RecordOutcome outcome;
    if (!slotDisplayed(run)) {
        outcome.beep = true;
        return outcome;
    }
    // 1. The entry into slot dsp_no.
    if (std::optional<CommandError> failed = writeRecord(run, run.dsp_no, entryRecord(run, entry)))
        return RecordOutcome::failed(*failed);
    outcome.written = run.dsp_no;
    outcome.status = messages::slotWritten(QStringLiteral("RECORD UPDATE"), run.dsp_no);
    // 2. The updated slot was the last: it stays displayed and current.
    const int n = run.dsp_no + 1;
    if (n > run.rec_count) {
        outcome.beep = true;
        return outcome;
    }
    // 3-5. Update passes over every slot whose first flag is '?', not only fully deleted ones.
    const SlotFound found = findSlot(run, n, run.rec_count, DataFile::Match::FirstFlagNotQuestion);
    if (found.error) {
        // The slot is written; only the move to the next one failed.
        outcome.error = found.error;
        return outcome;
    }
    if (found.slot == 0) {
        // Only deleted slots after it: the updated slot stays current.
        outcome.beep = true;
        return outcome;
    }
    // 4. A live slot: shown, dsp_no names it, the delete question closes; the caption stays.
    outcome.shown = found.record;
    run.dsp_no = found.slot;
    outcome.closeDeleteQuestion = true;
    return outcome;
}

} // namespace commands
