#pragma once

#include "commands/command_error.h"
#include "store/data_file.h"

#include <optional>

namespace commands {

// del_form's DELETE OK!. in file mode: removes the file `path` names, taken literally ("*" and "?"
// are plain characters here). A folder, a missing file and the open data file (by identity,
// whatever the spelling of the path) are refused.
std::optional<CommandError> delete_file(const QString& path, const DataFile& open);

} // namespace commands
