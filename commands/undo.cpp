#include "commands/undo.h"

#include "commands/messages.h"
#include "commands/record_access.h"
#include "commands/slot_write.h"

#include <cstring>

namespace {

using journal::Kind;
using journal::Record;
using Result = SlotOutcome::Result;

bool bytesDeleted(const QByteArray& bytes)
{
    return slot::bytesDeleted(bytes.constData(), bytes.size());
}

SlotOutcome refused(const CommandError& error)
{
    SlotOutcome outcome;
    outcome.result = Result::Refused;
    outcome.error = error;
    outcome.message = messages::text(error);
    return outcome;
}

CommandError aboutSlot(CommandError::Kind kind, const RunState& run, int n)
{
    CommandError error = CommandError::about(kind, run.data_handle.path());
    error.expected = n;
    return error;
}

// The stored bytes of slot n, or false with `error` (a slot that is not in the file, a failed
// read).
bool currentBytes(const RunState& run, int n, QByteArray* bytes, CommandError* error)
{
    const DataFile& file = run.data_handle;
    const int count = file.slotCount();
    if (count < n) {
        *error = aboutSlot(CommandError::Kind::SlotGone, run, n);
        error->count = qMax(count, 0);
        return false;
    }
    *bytes = QByteArray(slot::Size, ' ');
    QString report;
    if (file.readSlots(n, 1, bytes->data(), &report) >= 0)
        return true;
    *error = CommandError::store(report);
    error->kind = CommandError::Kind::StoreNothingWritten;
    return false;
}

// Checks that the data file can be written, as every record command does, and that its journal
// is there to read.
const Journal* openJournal(RunState& run, SlotOutcome* outcome)
{
    const auto fail = [outcome](const CommandError& error) -> const Journal* {
        outcome->result = Result::Failed;
        outcome->error = error;
        outcome->message = messages::text(error);
        return nullptr;
    };
    if (auto error = commands::dataFileUnwritable(run))
        return fail(*error);
    QString report;
    const Journal* journal = run.safety.journal(&report);
    if (!journal) {
        CommandError unreadable = CommandError::store(report);
        unreadable.kind = CommandError::Kind::StoreNothingWritten;
        return fail(unreadable);
    }
    outcome->result = Result::Nothing;
    return journal;
}

SlotOutcome writeBack(RunState& run, int n, const QByteArray& bytes, Kind kind)
{
    SlotOutcome outcome;
    QString report;
    if (!writeSlotBytes(run, n, bytes, kind, &report, &outcome.warnings)) {
        outcome.result = Result::Failed;
        outcome.error =
            run.data_handle.writeFailure() == DataFile::WriteFailure::Replaced
                ? CommandError::about(CommandError::Kind::DataFileReplaced, run.data_handle.path())
                : CommandError::store(report);
        outcome.message = messages::text(*outcome.error);
        return outcome;
    }
    outcome.result = Result::Written;
    outcome.slot = n;
    outcome.record = slot::decode(bytes.constData(), bytes.size());
    return outcome;
}

} // namespace

UndoHistory undoHistory(const std::vector<Record>& records)
{
    UndoHistory history;
    for (const Record& record : records) {
        switch (record.kind) {
        case Kind::Write:
            history.done.push_back(&record);
            history.undone.clear();
            break;
        case Kind::Undo:
            // An undo of a write the journal no longer reaches back to has nothing to pair with.
            if (!history.done.empty()) {
                history.undone.push_back({history.done.back(), &record});
                history.done.pop_back();
            }
            break;
        case Kind::Redo:
            if (!history.undone.empty()) {
                history.done.push_back(history.undone.back().write);
                history.undone.pop_back();
            }
            break;
        }
    }
    return history;
}

SlotOutcome recordUndo(RunState& run)
{
    SlotOutcome outcome;
    const Journal* journal = openJournal(run, &outcome);
    if (!journal)
        return outcome;
    const UndoHistory history = undoHistory(journal->records());
    if (history.done.empty()) {
        outcome.message = messages::nothingToUndo();
        return outcome;
    }
    const Record& write = *history.done.back();
    QByteArray now;
    CommandError error;
    if (!currentBytes(run, write.slot, &now, &error))
        return refused(error);
    if (now != write.after)
        return refused(aboutSlot(CommandError::Kind::ChangedSinceWritten, run, write.slot));
    QByteArray back = write.before;
    if (write.extended) {
        // The slot was added at the end; the file is never shortened, so it becomes a deleted
        // slot that keeps the texts.
        back = write.after;
        std::memset(back.data(), '?', SiteRecord::FlagsWidth);
    }
    const int n = write.slot;
    return writeBack(run, n, back, Kind::Undo);
}

SlotOutcome recordRedo(RunState& run)
{
    SlotOutcome outcome;
    const Journal* journal = openJournal(run, &outcome);
    if (!journal)
        return outcome;
    const UndoHistory history = undoHistory(journal->records());
    if (history.undone.empty()) {
        outcome.message = messages::nothingToRedo();
        return outcome;
    }
    const UndoHistory::Undone& last = history.undone.back();
    QByteArray now;
    CommandError error;
    if (!currentBytes(run, last.undo->slot, &now, &error))
        return refused(error);
    if (now != last.undo->after)
        return refused(aboutSlot(CommandError::Kind::ChangedSinceUndone, run, last.undo->slot));
    // Copies: the write appends to the journal, which may move its records.
    const int n = last.write->slot;
    const QByteArray again = last.write->after;
    return writeBack(run, n, again, Kind::Redo);
}

SlotOutcome restoreSlot(RunState& run, int n)
{
    SlotOutcome outcome;
    const Journal* journal = openJournal(run, &outcome);
    if (!journal)
        return outcome;
    QByteArray now;
    CommandError error;
    if (!currentBytes(run, n, &now, &error))
        return refused(error);
    if (!bytesDeleted(now))
        return refused(aboutSlot(CommandError::Kind::NotDeletedSlot, run, n));

    // Back through the writes of this slot, as long as each left what the next one found: the
    // first that turned a live slot into this deleted one holds its marks.
    QByteArray flags(SiteRecord::FlagsWidth, '.');
    QByteArray expected = now;
    const std::vector<Record>& records = journal->records();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->slot != n)
            continue;
        if (it->after != expected)
            break;
        if (!bytesDeleted(it->before)) {
            if (!it->extended)
                flags = it->before.left(SiteRecord::FlagsWidth);
            break;
        }
        expected = it->before;
    }
    QByteArray restored = now;
    std::memcpy(restored.data(), flags.constData(), size_t(flags.size()));
    return writeBack(run, n, restored, Kind::Write);
}

namespace commands {

namespace {

RecordOutcome presented(RunState& run, SlotOutcome outcome, const QString& command)
{
    for (const QString& warning : outcome.warnings)
        run.safety.addWarning(warning);
    RecordOutcome presented;
    switch (outcome.result) {
    case Result::Written:
        presented.written = outcome.slot;
        presented.status =
            messages::slotWrittenBack(command, outcome.slot, is_deleted(outcome.record));
        presented.shown = outcome.record;
        presented.refreshCaption = true;
        run.dsp_no = outcome.slot;
        break;
    case Result::Nothing:
        presented.beep = true;
        presented.status = outcome.message;
        break;
    case Result::Refused:
    case Result::Failed:
        presented.error = outcome.error;
        break;
    }
    return presented;
}

} // namespace

RecordOutcome record_undo(RunState& run)
{
    return presented(run, recordUndo(run), QStringLiteral("RECORD UNDO"));
}

RecordOutcome record_redo(RunState& run)
{
    return presented(run, recordRedo(run), QStringLiteral("RECORD REDO"));
}

RecordOutcome restore(RunState& run, int n)
{
    return presented(run, restoreSlot(run, n), QStringLiteral("RESTORE"));
}

} // namespace commands
