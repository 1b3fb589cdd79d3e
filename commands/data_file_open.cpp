#include "commands/data_file_open.h"

#include "commands/messages.h"
#include "commands/slot_write.h"

#include <QStringList>

namespace commands {

std::optional<CommandError> open_data_file(RunState& run)
{
    StoreError report;
    // The old file's journal and backup end with it.
    run.safety.close();
    const DataFile::OpenResult result = run.data_handle.open(run.data_file, &report);
    run.dsp_no = 0;
    run.rec_count =
        result == DataFile::OpenResult::Failed ? 0 : qMax(0, run.data_handle.slotCount());
    // The journal and the backups go with the lock: only a copy that may write the file has them.
    // What they have to tell waits in the safety net for the window.
    openSafetyNet(run, nullptr);
    if (result != DataFile::OpenResult::Opened)
        return CommandError::of(report);
    return std::nullopt;
}

OpenedNote opened_note(const RunState& run)
{
    OpenedNote note;
    const DataFile& file = run.data_handle;
    if (!file.isOpen())
        return note;
    if (file.isReadOnly()) {
        note.readOnly = file.readOnlyCause() == DataFile::ReadOnlyCause::InUse
                            ? messages::readOnlyInUse()
                            : messages::readOnlyNotWritable(file.path(), file.readOnlyError());
    }
    QStringList parts;
    if (!note.readOnly.isEmpty())
        parts.append(note.readOnly);
    if (const QString tail = messages::dataFileTail(file.path(), file.length()); !tail.isEmpty())
        parts.append(tail);
    note.said = parts.join(QStringLiteral(". "));
    return note;
}

void close_files(RunState& run)
{
    // The journal first (and a backup still being flushed), while the file's lock is still held.
    run.safety.close();
    run.data_handle.close();
}

} // namespace commands
