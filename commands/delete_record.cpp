#include "commands/delete_record.h"

#include "commands/messages.h"
#include "commands/record_access.h"

namespace commands {

RecordOutcome delete_record(RunState& run, const EntryFields& entry)
{
    if (auto error = dataFileUnwritable(run))
        return RecordOutcome::failed(*error);
    RecordOutcome outcome;
    if (!slotDisplayed(run)) {
        outcome.beep = true;
        outcome.closeDeleteQuestion = true;
        return outcome;
    }
    // 2. The texts as they stand now, under the deleted marker, into slot dsp_no. A refused write
    // leaves the question up, to be answered again or cancelled.
    SiteRecord record = entryRecord(run, entry);
    record.setFlags(deleted_marker);
    if (std::optional<CommandError> failed = writeRecord(run, run.dsp_no, record))
        return RecordOutcome::failed(*failed);
    outcome.written = run.dsp_no;
    outcome.status = messages::slotDeleted(run.dsp_no);
    run.dsp_no = 0;
    outcome.closeDeleteQuestion = true;
    outcome.emptyTexts = true;
    outcome.clearEntry = true;
    return outcome;
}

} // namespace commands
