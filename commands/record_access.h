#pragma once

#include "commands/command_error.h"
#include "commands/record_outcome.h"
#include "store/run_state.h"

#include <optional>

// What every record command needs before it reads or writes the open data file, and the record
// it builds from the entry.
namespace commands {

// Every command needs the data file; when its opening failed, that was told then, and each
// command says again why it does nothing. A file shorter than rec_count was cut by another
// program: reading on would take its missing slots for the end of the list, and writing would
// put slots in the wrong place.
std::optional<CommandError> dataFileUnready(const RunState& run);
// As dataFileUnready, and a file open read-only is refused too.
std::optional<CommandError> dataFileUnwritable(const RunState& run);

// Update and delete write the slot displayed; with none displayed there is nothing to write.
bool slotDisplayed(const RunState& run);

// What a search of the data file's slots found: the first slot that matches and its record, or
// why the file could not be read.
struct SlotFound {
    int slot = 0;      // the first that matches; 0 for none
    SiteRecord record; // that slot's record, when there is one
    std::optional<CommandError> error;
};

// The slots from `from` towards `to`, read in order.
SlotFound findSlot(const RunState& run, int from, int to, DataFile::Match match);

// collect_flags: edit_flags := "@" for each box that is on, "." for each that is off.
void collect_flags(RunState& run, const std::array<bool, 24>& checked);
// The record an append or update writes: collect_flags, then flags from edit_flags and the three
// texts fitted to their widths.
SiteRecord entryRecord(RunState& run, const EntryFields& fields);

// A write refused as the file was replaced, as the record commands tell it (with how to open it
// again); any other error as it is.
CommandError replacedAsTold(const RunState& run, const CommandError& error);

// The slot write of a record command, through writeSlot: nothing when done, else why not.
std::optional<CommandError> writeRecord(RunState& run, int n, const SiteRecord& record);

} // namespace commands
