#pragma once

#include "commands/record_outcome.h"
#include "store/run_state.h"

namespace commands {

// APPEND and RECORD APPEND: the entry goes into the first deleted slot, or into a new slot at the
// end. A command that cannot read or write the data file changes nothing and tells why.
RecordOutcome append(RunState& run, const EntryFields& entry);

} // namespace commands
