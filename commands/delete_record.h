#pragma once

#include "commands/record_outcome.h"
#include "store/run_state.h"

namespace commands {

// del_form's OK in record mode: the displayed slot keeps the texts entered now under the deleted
// marker; dsp_no becomes 0 and the entry is emptied. With no slot displayed nothing is written,
// the beep sounds and the question closes.
RecordOutcome delete_record(RunState& run, const EntryFields& entry);

} // namespace commands
