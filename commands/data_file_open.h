#pragma once

#include "commands/command_error.h"
#include "store/run_state.h"

#include <optional>

namespace commands {

// open_data_file: data_file opened as the run's data file, rec_count from its length, dsp_no 0.
// A failed open leaves rec_count 0; a failure or a file opened read-only (in use by another copy,
// or not writable) comes back to be told, the file then still open for browsing.
std::optional<CommandError> open_data_file(RunState& run);

// The end of the program: every open file closed (between commands only the data file is open).
void close_files(RunState& run);

} // namespace commands
