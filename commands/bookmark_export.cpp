/*
 * Passes the open data file and its record count to bookmark::writeFile and turns the outcome into
 * an optional CommandError, empty on success.
 */
#include "commands/bookmark_export.h"

#include "store/bookmark_writer.h"

namespace commands {

std::optional<CommandError> make_bookmark(const QString& path, const QString& title,
                                          const RunState& run, const bookmark::Options& options,
                                          qsizetype* entries)
{
    // Checked first, so an empty path gets its own error and no write is tried.
    if (path.isEmpty()) {
        CommandError error;
        error.kind = CommandError::Kind::NoBookmarkFileName;
        return error;
    }
    StoreError report;
    if (bookmark::writeFile(path, title, run.data_handle, run.rec_count, options, &report, entries))
        return std::nullopt;
    return CommandError::of(report);
}

} // namespace commands
