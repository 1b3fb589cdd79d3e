#pragma once

#include "commands/record_outcome.h"
#include "store/run_state.h"

namespace commands {

// RECORD UPDATE: the entry is written into the slot displayed, then the next slot whose first
// flag is not "?" is shown. With no slot displayed nothing is written and the beep sounds.
RecordOutcome update(RunState& run, const EntryFields& entry);

} // namespace commands
