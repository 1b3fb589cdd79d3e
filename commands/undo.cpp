#include "commands/undo.h"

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

SlotOutcome refused(const QString& message)
{
    SlotOutcome outcome;
    outcome.result = Result::Refused;
    outcome.message = message;
    return outcome;
}

// The stored bytes of slot n, or false with `message` (a slot that is not in the file).
bool currentBytes(const RunState& run, int n, QByteArray* bytes, QString* message)
{
    const DataFile& file = run.data_handle;
    const int count = file.slotCount();
    if (count < n) {
        *message = QStringLiteral("Slot %1 is no longer in data file \"%2\" (it has %3 slots)")
                       .arg(n)
                       .arg(file.path())
                       .arg(qMax(count, 0));
        return false;
    }
    *bytes = QByteArray(slot::Size, ' ');
    return file.readSlots(n, 1, bytes->data(), message) >= 0;
}

// Checks that the data file can be written and that its journal is there to read.
const Journal* openJournal(RunState& run, SlotOutcome* outcome)
{
    const DataFile& file = run.data_handle;
    outcome->result = Result::Failed;
    if (!file.isOpen()) {
        outcome->message = QStringLiteral("No data file is open; nothing was written");
        return nullptr;
    }
    if (file.isReadOnly()) {
        outcome->message = QStringLiteral("Data file \"%1\" is open read-only; nothing was written")
                               .arg(file.path());
        return nullptr;
    }
    QString message;
    const Journal* journal = run.safety.journal(&message);
    if (!journal) {
        outcome->message = message + QStringLiteral("; nothing was written");
        return nullptr;
    }
    outcome->result = Result::Nothing;
    return journal;
}

SlotOutcome writeBack(RunState& run, int n, const QByteArray& bytes, Kind kind)
{
    SlotOutcome outcome;
    if (!writeSlotBytes(run, n, bytes, kind, &outcome.message, &outcome.warnings)) {
        outcome.result = Result::Failed;
        return outcome;
    }
    outcome.result = Result::Written;
    outcome.slot = n;
    outcome.record = slot::decode(bytes.constData(), bytes.size());
    return outcome;
}

QString changedSince(int n, const QString& what)
{
    return QStringLiteral("Slot %1 has been changed since %2 (by another program, or by another "
                          "copy of FELDO ZORVAL); nothing was written")
        .arg(n)
        .arg(what);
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
        outcome.message = QStringLiteral("There is no record write to undo");
        return outcome;
    }
    const Record& write = *history.done.back();
    QByteArray now;
    QString message;
    if (!currentBytes(run, write.slot, &now, &message))
        return refused(message + QStringLiteral("; nothing was written"));
    if (now != write.after)
        return refused(changedSince(write.slot, QStringLiteral("this program wrote it")));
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
        outcome.message = QStringLiteral("There is no undone record write to redo");
        return outcome;
    }
    const UndoHistory::Undone& last = history.undone.back();
    QByteArray now;
    QString message;
    if (!currentBytes(run, last.undo->slot, &now, &message))
        return refused(message + QStringLiteral("; nothing was written"));
    if (now != last.undo->after)
        return refused(changedSince(last.undo->slot, QStringLiteral("it was undone")));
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
    QString message;
    if (!currentBytes(run, n, &now, &message))
        return refused(message + QStringLiteral("; nothing was written"));
    if (!bytesDeleted(now))
        return refused(
            QStringLiteral("Slot %1 is not a deleted entry; nothing was written").arg(n));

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

RecordOutcome presented(RunState& run, SlotOutcome outcome)
{
    for (const QString& warning : outcome.warnings)
        run.safety.addWarning(warning);
    RecordOutcome presented;
    switch (outcome.result) {
    case Result::Written:
        presented.written = outcome.slot;
        presented.shown = outcome.record;
        presented.refreshCaption = true;
        run.dsp_no = outcome.slot;
        break;
    case Result::Nothing:
        presented.beep = true;
        break;
    case Result::Refused:
    case Result::Failed:
        presented.error = CommandError::store(outcome.message);
        break;
    }
    return presented;
}

} // namespace

RecordOutcome record_undo(RunState& run)
{
    return presented(run, recordUndo(run));
}

RecordOutcome record_redo(RunState& run)
{
    return presented(run, recordRedo(run));
}

RecordOutcome restore(RunState& run, int n)
{
    return presented(run, restoreSlot(run, n));
}

} // namespace commands
