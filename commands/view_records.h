#pragma once

#include "commands/record_outcome.h"
#include "store/run_state.h"

// VIEW NEXT and VIEW BACK: the next live slot after dsp_no, or the one before it. Button and menu
// item of each run the same function.
namespace commands {

RecordOutcome view_next(RunState& run);
RecordOutcome view_back(RunState& run);
// A chosen slot (a hit of FIND) shown as VIEW NEXT shows the slot it finds: shown, dsp_no := n,
// the caption rebuilt. A deleted slot shows the same way, its boxes unchecked.
RecordOutcome show_slot(RunState& run, int n);

} // namespace commands
