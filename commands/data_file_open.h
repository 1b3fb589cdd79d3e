#pragma once

#include "commands/command_error.h"
#include "store/run_state.h"

#include <optional>

namespace commands {

// open_data_file: data_file opened as the run's data file, rec_count from its length, dsp_no 0.
// A failed open leaves rec_count 0; a failure or a file opened read-only (in use by another copy,
// or not writable) comes back to be told, the file then still open for browsing.
std::optional<CommandError> open_data_file(RunState& run);

// What main's status line says once the data file has opened: `readOnly`, the note that stands
// while the file is read-only (empty when it may be written), and `said`, told once: that note
// and a length that is not a whole number of slots.
struct OpenedNote {
    QString readOnly;
    QString said;
};
OpenedNote opened_note(const RunState& run);

// The end of the program: every open file closed (between commands only the data file is open).
void close_files(RunState& run);

} // namespace commands
