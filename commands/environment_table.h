#pragma once

#include "commands/command_error.h"
#include "store/env_file.h"
#include "store/run_state.h"

#include <QString>
#include <array>
#include <optional>

namespace commands {

// "ENV001 FILE" to "ENV008 FILE": the design caption of environment k's option button, and the
// caption of a slot whose item entry file cannot be read.
QString placeholder_caption(int k);

// The captions of ENVIRONMENT SET's option buttons and of the entry dialog: for each slot the group
// title of its item entry file as the table names it now, or the placeholder when it cannot be
// read. No warning: slots not yet used have no file.
std::array<QString, 8> option_captions(const EnvTable& table);

struct ReloadOutcome {
    bool read = false;                   // env.dat was read into the table
    std::optional<CommandError> warning; // why it was not read, or that a line was too long
};

// RELOAD DATA (and the start of the load sequence): load_env_file into `table`; a missing or
// unreadable env.dat leaves everything as it was.
ReloadOutcome reload_data(RunState& run, EnvTable& table);

} // namespace commands
