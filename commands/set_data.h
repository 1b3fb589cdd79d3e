#pragma once

#include "commands/categories.h"
#include "commands/command_error.h"
#include "store/env_file.h"
#include "store/run_state.h"

#include <optional>

namespace commands {

// The main window's caption after SET DATA, until the next refresh.
inline const QString set_data_caption = QStringLiteral("FELDO ZORVAL    Ver1.2");

struct SetDataOutcome {
    // Nothing changed: env.dat, env_no and the open data file are as they were.
    std::optional<CommandError> refused;
    // Otherwise the main window shows these names, clears its entry and takes set_data_caption;
    // the dialog hides.
    CategoriesOutcome categories;
    std::optional<CommandError> openWarning; // the new data file opened read-only, or not at all
};

// SET DATA with the environment table as the dialog holds it: the selected slot's data file is
// made sure of and env.dat written (saveEnvironment), then the slot becomes current, its names
// are read and its data file opened.
SetDataOutcome set_data(RunState& run, const EnvTable& table);

} // namespace commands
