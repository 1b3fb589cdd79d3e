#include "commands/view_records.h"

#include "commands/record_access.h"

namespace commands {

namespace {

// A live slot found: it is shown, dsp_no names it and the caption is rebuilt.
RecordOutcome showSlot(RunState& run, int n, const SiteRecord& record)
{
    RecordOutcome outcome;
    outcome.shown = record;
    run.dsp_no = n;
    outcome.refreshCaption = true;
    return outcome;
}

RecordOutcome beep()
{
    RecordOutcome outcome;
    outcome.beep = true;
    return outcome;
}

} // namespace

RecordOutcome view_next(RunState& run)
{
    if (auto error = dataFileUnready(run))
        return RecordOutcome::failed(*error);
    // 1. c := dsp_no + 1.
    const int c = run.dsp_no + 1;
    // 2. The end found before any read moves dsp_no onto the last slot.
    if (c > run.rec_count) {
        run.dsp_no = run.rec_count;
        return beep();
    }
    // 3. The slots from c to rec_count, passing over deleted ones.
    const SlotFound found = findSlot(run, c, run.rec_count, DataFile::Match::NotDeleted);
    if (found.error)
        return RecordOutcome::failed(*found.error);
    // 4. Only deleted slots up to the end: the shown record stays current.
    if (found.slot == 0)
        return beep();
    return showSlot(run, found.slot, found.record);
}

RecordOutcome view_back(RunState& run)
{
    if (auto error = dataFileUnready(run))
        return RecordOutcome::failed(*error);
    // 1. c := dsp_no - 1.
    const int c = run.dsp_no - 1;
    // 2. The end found before any read moves dsp_no onto slot 1, even when nothing is shown.
    if (c <= 0) {
        run.dsp_no = 1;
        return beep();
    }
    // 3. The slots from c down to 1, passing over deleted ones.
    const SlotFound found = findSlot(run, c, 1, DataFile::Match::NotDeleted);
    if (found.error)
        return RecordOutcome::failed(*found.error);
    if (found.slot == 0)
        return beep();
    return showSlot(run, found.slot, found.record);
}

RecordOutcome show_slot(RunState& run, int n)
{
    if (auto error = dataFileUnready(run))
        return RecordOutcome::failed(*error);
    if (n < 1 || n > run.rec_count) {
        CommandError error;
        error.kind = CommandError::Kind::NoSuchSlot;
        error.path = run.data_handle.path();
        error.count = run.rec_count;
        error.expected = n;
        return RecordOutcome::failed(error);
    }
    SiteRecord record;
    StoreError report;
    if (!run.data_handle.read(n, &record, &report))
        return RecordOutcome::failed(CommandError::of(report));
    return showSlot(run, n, record);
}

} // namespace commands
