/*
 * Checks the open data file, builds a record from the entry and writes it to a slot. The two
 * checks return an empty optional when the command may go on, otherwise the error to tell.
 * entryRecord makes the SiteRecord that writeRecord passes to writeSlot. All of them work on the
 * caller's RunState.
 */
#include "commands/record_access.h"

#include "commands/slot_write.h"

namespace commands {

std::optional<CommandError> dataFileUnready(const RunState& run)
{
    const DataFile& file = run.data_handle;
    if (!file.isOpen()) {
        CommandError error;
        error.kind = run.data_file.isEmpty() ? CommandError::Kind::NoDataFileNamed
                                             : CommandError::Kind::DataFileNotOpen;
        error.path = run.data_file;
        return error;
    }
    // A negative slot count passes this check, and so does one above rec_count. With rec_count
    // 120, a file of 100 slots gives DataFileCut with count 100 and expected 120.
    const int count = file.slotCount();
    if (count >= 0 && count < run.rec_count) {
        CommandError error;
        error.kind = CommandError::Kind::DataFileCut;
        error.path = file.path();
        error.count = count;
        error.expected = run.rec_count;
        return error;
    }
    return std::nullopt;
}

std::optional<CommandError> dataFileUnwritable(const RunState& run)
{
    if (auto error = dataFileUnready(run))
        return error;
    if (!run.data_handle.isReadOnly())
        return std::nullopt;
    CommandError error;
    error.kind = CommandError::Kind::DataFileReadOnly;
    error.path = run.data_handle.path();
    return error;
}

// With rec_count 0 no dsp_no passes.
bool slotDisplayed(const RunState& run)
{
    return run.dsp_no >= 1 && run.dsp_no <= run.rec_count;
}

SlotFound findSlot(const RunState& run, int from, int to, DataFile::Match match)
{
    SlotFound found;
    StoreError report;
    found.slot = run.data_handle.scan(from, to, match, &found.record, &report);
    // A negative result means the read failed. The slot goes back to 0, so only `error` tells a
    // failure from no match.
    if (found.slot < 0) {
        found.slot = 0;
        found.error = CommandError::of(report);
    }
    return found;
}

void collect_flags(RunState& run, const std::array<bool, 24>& checked)
{
    QString flags(24, QLatin1Char('.'));
    // Boxes 1 and 3 on give "@.@" followed by 21 dots.
    for (int k = 1; k <= 24; ++k) {
        if (checked[size_t(k - 1)])
            flags[k - 1] = u'@';
    }
    run.edit_flags = flags;
}

SiteRecord entryRecord(RunState& run, const EntryFields& fields)
{
    // Has to run before setFlags, which takes the edit_flags filled here. They stay changed in the
    // run even if the write fails later.
    collect_flags(run, fields.checked);
    SiteRecord record;
    record.setFlags(run.edit_flags);
    record.setAddress(fields.address);
    record.setHpName(fields.hp_name);
    record.setComment(fields.comment);
    return record;
}

std::optional<CommandError> writeRecord(RunState& run, int n, const SiteRecord& record)
{
    std::optional<CommandError> failed = writeSlot(run, n, record);
    if (!failed)
        return std::nullopt;
    return replacedAsTold(run, *failed);
}

CommandError replacedAsTold(const RunState& run, const CommandError& error)
{
    if (error.kind == CommandError::Kind::InStore &&
        error.cause.kind == StoreError::Kind::DataFileReplacedBeforeWrite)
        return CommandError::about(CommandError::Kind::DataFileReplaced, run.data_handle.path());
    return error;
}

} // namespace commands
