#pragma once

#include "commands/command_error.h"
#include "store/bookmark_writer.h"
#include "store/run_state.h"

#include <optional>

namespace commands {

// GENERATE BOOKMARK FILE: the bookmark file `path` written whole from slots 1 .. rec_count of the
// open data file, under the main window's group title `title`, shaped by the export options
// (all off: the default file).
// `entries`, when given, counts the entries written.
std::optional<CommandError> make_bookmark(const QString& path, const QString& title,
                                          const RunState& run,
                                          const bookmark::Options& options = {},
                                          qsizetype* entries = nullptr);

} // namespace commands
