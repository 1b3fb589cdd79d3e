#pragma once

#include "commands/command_error.h"
#include "store/data_file.h"
#include "store/env_file.h"

#include <optional>

namespace commands {

// ENTRY: slot `slot`'s data file := `path`; env.dat records the table with `slot` current; the data
// file is made if missing (saveEnvironment). On success `table` holds the new path; on failure
// nothing changed. The running program keeps its environment until SET DATA or the next start.
std::optional<CommandError> entry(EnvTable& table, int slot, const QString& path,
                                  const DataFile& open);

} // namespace commands
