#pragma once

#include "commands/categories.h"
#include "commands/command_error.h"
#include "store/env_file.h"
#include "store/run_state.h"

#include <optional>

namespace commands {

struct StartUpOutcome {
    std::optional<CommandError> envWarning;  // env.dat was read, but a line was too long
    CategoriesOutcome categories;            // the main window's group title and captions
    std::optional<CommandError> openWarning; // the data file opened read-only, or not at all
    // The working folder held none of the program's files (env.dat, env001.zvl .. env008.zvl)
    // before the sequence ran: the user has started it in the wrong place, or for the first time.
    bool noProgramFiles = false;
};

// The load sequence of main: env.dat into `table` (a missing one starts on the table's initial
// values; nothing is created), the current item entry file's names, the data file opened,
// edit_flags blank. The caption is the window's.
StartUpOutcome load_sequence(RunState& run, EnvTable& table);

} // namespace commands
