#pragma once

#include "commands/record_outcome.h"
#include "store/run_state.h"

// VIEW NEXT and VIEW BACK: the next live slot after dsp_no, or the one before it. Button and menu
// item of each run the same function.
namespace commands {

RecordOutcome view_next(RunState& run);
RecordOutcome view_back(RunState& run);

} // namespace commands
