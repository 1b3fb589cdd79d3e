#include "commands/undo.h"

#include "commands/messages.h"
#include "commands/record_access.h"
#include "commands/slot_write.h"

#include <QDateTime>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {

using journal::Kind;
using journal::Record;
using Result = SlotOutcome::Result;

bool bytesDeleted(const QByteArray& bytes)
{
    return slot::bytesDeleted(bytes.constData(), bytes.size());
}

// Nothing was written, for `error`: refused (the slot is not what the journal says) or failed.
SlotOutcome refused(const CommandError& error, Result result = Result::Refused)
{
    SlotOutcome outcome;
    outcome.result = result;
    outcome.error = error;
    return outcome;
}

CommandError aboutSlot(CommandError::Kind kind, const RunState& run, int n)
{
    CommandError error = CommandError::about(kind, run.data_handle.path());
    error.expected = n;
    return error;
}

// The stored bytes of a slot, or why they cannot be had.
struct SlotBytes {
    QByteArray bytes;
    std::optional<CommandError> error;
};

// Slot n as stored: a slot that is not in the file, or a failed read, is the error.
SlotBytes currentBytes(const RunState& run, int n)
{
    SlotBytes got;
    const DataFile& file = run.data_handle;
    const int count = file.slotCount();
    if (count < n) {
        CommandError gone = aboutSlot(CommandError::Kind::SlotGone, run, n);
        gone.count = qMax(count, 0);
        got.error = gone;
        return got;
    }
    got.bytes = QByteArray(slot::Size, ' ');
    StoreError report;
    if (file.readSlots(n, 1, got.bytes.data(), &report) < 0)
        got.error = CommandError::nothingWritten(report);
    return got;
}

// The journal, or why there is none to use.
struct OpenedJournal {
    Journal* journal = nullptr;
    std::optional<CommandError> error;
};

// Checks that the data file can be written, as every record command does, and that its journal
// is there to read.
OpenedJournal openJournal(RunState& run)
{
    OpenedJournal opened;
    if (auto error = commands::dataFileUnwritable(run)) {
        opened.error = error;
        return opened;
    }
    StoreError report;
    opened.journal = run.safety.journal(&report);
    if (!opened.journal)
        opened.error = CommandError::nothingWritten(report);
    return opened;
}

SlotOutcome writeBack(RunState& run, int n, const QByteArray& bytes, Kind kind)
{
    SlotOutcome outcome;
    if (std::optional<CommandError> failed =
            writeSlotBytes(run, n, bytes, kind, &outcome.warnings)) {
        outcome.result = Result::Failed;
        outcome.error = commands::replacedAsTold(run, *failed);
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
    const Record* open = nullptr; // a unit's head whose end has not come yet
    int parts = 0;                // its slot records so far
    for (const Record& record : records) {
        const Record* step = &record;
        if (journal::isUnitHead(record.kind)) {
            open = &record;
            parts = 0;
            continue;
        }
        if (record.kind == Kind::UnitSlot) {
            parts += open && open->unit == record.unit ? 1 : 0;
            continue;
        }
        if (record.kind == Kind::Gap && open) {
            // A damaged record inside a unit: the unit cannot be taken back or written again, and
            // nothing before it can be reached past it.
            history = UndoHistory();
            open = nullptr;
            continue;
        }
        if (record.kind == Kind::UnitEnd) {
            // Only a unit that finished, whole, is a step; one that did not was taken back at the
            // start.
            step = open && open->unit == record.unit && parts == open->reused ? open : nullptr;
            if (open && !step)
                history = UndoHistory();
            open = nullptr;
            if (!step)
                continue;
        }
        const bool unit = journal::isUnitHead(step->kind);
        switch (step->kind) {
        case Kind::Write:
        case Kind::Batch:
            history.done.push_back(step);
            history.undone.clear();
            break;
        case Kind::Undo:
        case Kind::BatchUndo: {
            // An undo holds all a redo needs, so one whose write the journal no longer reaches
            // back to can still be redone. One that does not match the write before it (a
            // journal not written by this program) ends what can be undone or redone.
            const Record* write = nullptr;
            if (!history.done.empty()) {
                if (journal::isUnitHead(history.done.back()->kind) != unit) {
                    history = UndoHistory();
                    break;
                }
                write = history.done.back();
                history.done.pop_back();
            }
            history.undone.push_back({write, step});
            break;
        }
        case Kind::Redo:
        case Kind::BatchRedo:
            // A redo holds all it wrote: it is itself what a later undo takes back, whether or
            // not the journal still reaches back to the undo it wrote again.
            if (!history.undone.empty()) {
                if (journal::isUnitHead(history.undone.back().undo->kind) != unit) {
                    history = UndoHistory();
                    break;
                }
                history.undone.pop_back();
            }
            history.done.push_back(step);
            break;
        case Kind::UnitSlot:
        case Kind::UnitEnd:
        case Kind::Gap:
            break;
        }
    }
    return history;
}

namespace {

// The slot records of the unit whose head is `head`, an element of `records`.
std::vector<Record> unitSlots(const std::vector<Record>& records, const Record* head)
{
    std::vector<Record> parts;
    for (size_t i = size_t(head - records.data()) + 1;
         i < records.size() && records[i].kind == Kind::UnitSlot && records[i].unit == head->unit;
         ++i)
        parts.push_back(records[i]);
    return parts;
}

SlotOutcome failedWith(const CommandError& error)
{
    SlotOutcome outcome;
    outcome.result = Result::Failed;
    outcome.error = error;
    return outcome;
}

SlotOutcome storeFailure(const StoreError& report)
{
    return failedWith(CommandError::nothingWritten(report));
}

// Whether the file is as `head`'s unit left it: its length, and every slot it wrote into that
// was already there holding `after` (or `before`, with `useBefore`).
std::optional<CommandError> unitStillThere(const RunState& run, qint64 length,
                                           const std::vector<Record>& parts, bool useBefore,
                                           CommandError::Kind kind)
{
    const qint64 now = run.data_handle.length();
    if (now != length) {
        CommandError error = aboutSlot(kind, run, DataFile::slotCountForLength(length));
        error.kind = CommandError::Kind::ListChangedSinceImport;
        error.count = DataFile::slotCountForLength(qMax<qint64>(now, 0));
        error.expected = DataFile::slotCountForLength(length);
        return error;
    }
    for (const Record& part : parts) {
        const SlotBytes current = currentBytes(run, part.slot);
        if (current.error)
            return current.error;
        if (current.bytes != (useBefore ? part.before : part.after))
            return aboutSlot(kind, run, part.slot);
    }
    return std::nullopt;
}

// Writes a unit that puts slots back and sets the file's length, journaled as `kind` (its head
// and slots flushed first, its end last): the undo and the redo of an import. `redoFd`, when not
// -1, holds the bytes from `from.lengthAfter` on that the file grows by. A failure after the
// unit's head is journaled closes the journal: opening it again (at the next write, or the next
// start) takes the unit back.
SlotOutcome writeUnit(RunState& run, Journal* journal, Kind kind, quint64 unit, qint64 lengthBefore,
                      qint64 lengthAfter, int entries, const std::vector<Record>& parts,
                      bool forward, int redoFd)
{
    DataFile& file = run.data_handle;
    Record head;
    head.kind = kind;
    head.unit = unit;
    head.time = QDateTime::currentMSecsSinceEpoch();
    head.reused = int(parts.size());
    head.entries = entries;
    head.lengthBefore = lengthBefore;
    head.lengthAfter = lengthAfter;
    std::vector<Record> records{head};
    std::vector<std::pair<int, QByteArray>> put;
    for (const Record& part : parts) {
        Record r;
        r.kind = Kind::UnitSlot;
        r.unit = unit;
        r.time = head.time;
        r.slot = part.slot;
        r.before = forward ? part.before : part.after;
        r.after = forward ? part.after : part.before;
        put.emplace_back(r.slot, r.after);
        records.push_back(std::move(r));
    }
    StoreError why;
    StoreError warning = StoreError::about(StoreError::Kind::None, {});
    SlotOutcome outcome;
    // The day's backup, if it is still being copied, reads the file before the unit changes it.
    run.safety.waitForCopy(&warning);
    run.safety.freeSlots().forget();
    if (warning.kind != StoreError::Kind::None)
        outcome.warnings.append(
            messages::text(std::exchange(warning, StoreError::about(StoreError::Kind::None, {}))));
    if (!journal->append(records, &why, &warning))
        return storeFailure(why);
    bool ok = true;
    if (redoFd >= 0)
        ok = file.appendBytesAt(lengthBefore, redoFd, 0, lengthAfter - lengthBefore, &why);
    ok = ok && file.putBack(put, lengthAfter, &why);
    Record end;
    end.kind = Kind::UnitEnd;
    end.unit = unit;
    end.time = head.time;
    ok = ok && journal->append(end, &why, &warning);
    if (!ok) {
        run.safety.closeJournal();
        run.safety.journal(nullptr);
        return storeFailure(why);
    }
    if (warning.kind != StoreError::Kind::None)
        outcome.warnings.append(messages::text(warning));
    outcome.result = Result::Written;
    outcome.slot = 0;
    outcome.entries = entries;
    run.rec_count = qMax(file.slotCount(), 0);
    return outcome;
}

// `batch` is the head of an import or of its redo.
SlotOutcome undoImport(RunState& run, Journal* journal, const Record* batch)
{
    const std::vector<Record> parts = unitSlots(journal->records(), batch);
    // Slots appended after the import and undone since stay in the file as deleted slots: they
    // go with the import (and come back with its redo).
    qint64 length = batch->lengthAfter;
    const qint64 now = run.data_handle.length();
    if (now > length && length % slot::Size == 0 && (now - length) % slot::Size == 0 &&
        now - length <= qint64(1024) * slot::Size) {
        QByteArray tail(now - length, Qt::Uninitialized);
        StoreError report;
        bool deleted =
            run.data_handle.readAt(length, tail.size(), tail.data(), &report) == tail.size();
        for (qsizetype at = 0; deleted && at < tail.size(); at += slot::Size)
            deleted = slot::bytesDeleted(tail.constData() + at, slot::Size);
        if (deleted)
            length = now;
    }
    if (auto error =
            unitStillThere(run, length, parts, false, CommandError::Kind::ChangedSinceWritten))
        return refused(*error);
    const quint64 unit = journal->nextUnit();
    StoreError why;
    // What the undo cuts off is kept for RECORD REDO, on the disk before the undo begins.
    if (length > batch->lengthBefore &&
        !run.safety.keepForRedo(unit, batch->lengthBefore, length, &why))
        return storeFailure(why);
    // Copies: the writes append to the journal, which may move its records.
    const Record copy = *batch;
    return writeUnit(run, journal, Kind::BatchUndo, unit, length, copy.lengthBefore, copy.entries,
                     parts, false, -1);
}

SlotOutcome redoImport(RunState& run, Journal* journal, const Record* undoHead)
{
    // The undo's unit holds what the import wrote (its slots' bytes before the undo) and the
    // lengths; what the undo cut off is in its redo file.
    const Record undo = *undoHead;
    const std::vector<Record> parts = unitSlots(journal->records(), undoHead);
    if (auto error = unitStillThere(run, undo.lengthAfter, parts, false,
                                    CommandError::Kind::ChangedSinceUndone))
        return refused(*error);
    StoreError why;
    int fd = -1;
    if (undo.lengthBefore > undo.lengthAfter) {
        fd = run.safety.openRedo(undo.unit, undo.lengthBefore - undo.lengthAfter, &why);
        if (fd < 0)
            return storeFailure(why);
    }
    SlotOutcome outcome =
        writeUnit(run, journal, Kind::BatchRedo, journal->nextUnit(), undo.lengthAfter,
                  undo.lengthBefore, undo.entries, parts, false, fd);
    if (fd >= 0)
        ::close(fd);
    return outcome;
}

} // namespace

SlotOutcome undoWrite(RunState& run)
{
    SlotOutcome outcome;
    const OpenedJournal opened = openJournal(run);
    if (opened.error)
        return refused(*opened.error, Result::Failed);
    Journal* journal = opened.journal;
    const UndoHistory history = undoHistory(journal->records());
    if (history.done.empty()) {
        outcome.message = messages::nothingToUndo();
        return outcome;
    }
    if (journal::isUnitHead(history.done.back()->kind))
        return undoImport(run, journal, history.done.back());
    const Record& write = *history.done.back();
    const SlotBytes current = currentBytes(run, write.slot);
    if (current.error)
        return refused(*current.error);
    if (current.bytes != write.after)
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

SlotOutcome redoWrite(RunState& run)
{
    SlotOutcome outcome;
    const OpenedJournal opened = openJournal(run);
    if (opened.error)
        return refused(*opened.error, Result::Failed);
    Journal* journal = opened.journal;
    const UndoHistory history = undoHistory(journal->records());
    if (history.undone.empty()) {
        outcome.message = messages::nothingToRedo();
        return outcome;
    }
    const UndoHistory::Undone& last = history.undone.back();
    if (journal::isUnitHead(last.undo->kind))
        return redoImport(run, journal, last.undo);
    const SlotBytes current = currentBytes(run, last.undo->slot);
    if (current.error)
        return refused(*current.error);
    if (current.bytes != last.undo->after)
        return refused(aboutSlot(CommandError::Kind::ChangedSinceUndone, run, last.undo->slot));
    // What the undo replaced. Copies: the write appends to the journal, which may move its
    // records.
    const int n = last.undo->slot;
    const QByteArray again = last.undo->before;
    return writeBack(run, n, again, Kind::Redo);
}

SlotOutcome restoreSlot(RunState& run, int n)
{
    const OpenedJournal opened = openJournal(run);
    if (opened.error)
        return refused(*opened.error, Result::Failed);
    const Journal* journal = opened.journal;
    const SlotBytes current = currentBytes(run, n);
    if (current.error)
        return refused(*current.error);
    const QByteArray& now = current.bytes;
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
    run.untold += outcome.warnings;
    RecordOutcome presented;
    switch (outcome.result) {
    case Result::Written:
        presented.refreshCaption = true;
        if (outcome.slot == 0) {
            // An import taken back or written again: the list changed as a whole.
            presented.clearEntry = true;
            presented.manyWritten = true;
            presented.status = messages::importWrittenBack(command);
            run.dsp_no = 0;
            break;
        }
        presented.written = outcome.slot;
        presented.status =
            messages::slotWrittenBack(command, outcome.slot, is_deleted(outcome.record));
        presented.shown = outcome.record;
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
    return presented(run, undoWrite(run), QStringLiteral("RECORD UNDO"));
}

RecordOutcome record_redo(RunState& run)
{
    return presented(run, redoWrite(run), QStringLiteral("RECORD REDO"));
}

RecordOutcome restore(RunState& run, int n)
{
    return presented(run, restoreSlot(run, n), QStringLiteral("RESTORE"));
}

} // namespace commands
