#pragma once

#include "commands/command_error.h"
#include "commands/record_outcome.h"
#include "store/journal.h"
#include "store/run_state.h"
#include "store/site_record.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// RECORD UNDO, RECORD REDO and RESTORE: slot writes read back from the journal of the open data
// file, each written again through writeSlot, so that it is journaled (and can itself be undone or
// redone) like any other write.

struct SlotOutcome {
    enum class Result {
        Written, // `slot` now holds `record`; or, with `slot` 0, an import of `entries` slots was
                 // taken back or written again
        Nothing, // no write to undo, or none to redo
        Refused, // the slot is not what the journal says it should be; nothing was written
        Failed,  // the write failed; nothing was written
    };
    Result result = Result::Nothing;
    int slot = 0;
    int entries = 0;
    SiteRecord record;
    std::optional<CommandError> error; // why, for Refused and Failed
    QString message;                   // Nothing: what the user reads (nothing to undo or redo)
    QStringList warnings;              // told after the write (a backup that failed)
};

// Where the journal stands: the writes that can be undone, newest last (a redo counts as the write
// it made again), and those undone that can be written again, the next to redo last (each with
// the record of its undo, which holds what the redo writes). A new write ends what can be redone.
struct UndoHistory {
    std::vector<const journal::Record*> done;
    struct Undone {
        const journal::Record* write; // null when the journal no longer reaches back to it
        const journal::Record* undo;
    };
    std::vector<Undone> undone;
};
UndoHistory undoHistory(const std::vector<journal::Record>& records);

// Puts back the bytes the newest write not yet undone replaced (for a write that added a slot at
// the end: the slot marked deleted, its texts kept, since the file is never shortened). Refused
// when the slot no longer holds what that write left in it. An import is one step: every slot it
// reused gets its bytes back and the file is cut back to its length before the import (the slots
// cut off are kept beside the journal for RECORD REDO).
SlotOutcome undoWrite(RunState& run);
// Writes again what the last undo took back (an import whole), refused when the slot (the file)
// has changed since the undo.
SlotOutcome redoWrite(RunState& run);

// A deleted slot made live again: its texts as they are, its 24 marks as they were before the
// deletion when the journal holds it, otherwise all unchecked.
SlotOutcome restoreSlot(RunState& run, int n);

// The three as the main window presents them: the slot written is shown, dsp_no names it and the
// caption is rebuilt, as VIEW NEXT shows a slot; nothing to undo or redo is a beep; a refusal or a
// failure is told. Warnings of the write wait in run.safety.
namespace commands {
RecordOutcome record_undo(RunState& run);
RecordOutcome record_redo(RunState& run);
RecordOutcome restore(RunState& run, int n);
} // namespace commands
