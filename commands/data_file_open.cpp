#include "commands/data_file_open.h"

namespace commands {

std::optional<CommandError> open_data_file(RunState& run)
{
    QString report;
    const DataFile::OpenResult result = run.data_handle.open(run.data_file, &report);
    run.dsp_no = 0;
    run.rec_count =
        result == DataFile::OpenResult::Failed ? 0 : qMax(0, run.data_handle.slotCount());
    if (result != DataFile::OpenResult::Opened)
        return CommandError::store(report);
    return std::nullopt;
}

void close_files(RunState& run)
{
    run.data_handle.close();
}

} // namespace commands
