#pragma once

#include "commands/command_error.h"
#include "store/journal.h"
#include "store/run_state.h"
#include "store/safety_net.h"
#include "store/site_record.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Every slot write of every command goes through here, so whatever must accompany a write
// happens in one place: the day's backup started by the first write of a day (the data file is
// copied beside the writes, each handing it the slot's bytes before), then the journal record
// (the slot's bytes before and after), flushed, then the slot itself. Slot n of run.data_handle as
// DataFile::write takes it. Returns nothing when the slot is written, else why not; the data file
// and the journal are then as they were: a journal record that cannot be written means the slot is
// not written either. A backup that cannot be made stops nothing; it is told in `warnings` once a
// day (or waits in run.untold when `warnings` is null).
std::optional<CommandError> writeSlot(RunState& run, int n, const SiteRecord& record,
                                      QStringList* warnings = nullptr);

// The same for the 384 stored bytes of a slot, journaled as `kind` (an undo, a redo).
std::optional<CommandError> writeSlotBytes(RunState& run, int n, const QByteArray& bytes,
                                           journal::Kind kind, QStringList* warnings = nullptr);

// Where a batch went: the deleted slots it filled, in order, then the slots it added at the end.
struct SlotBatch {
    QList<int> reused;
    int firstAdded = 0; // the first slot added at the end, 0 when none was
    int added = 0;      // how many were added there
};

// A batch of stored slots (slotBytes.size() / 384 of them, in order, as slot::encode makes them)
// put into run.data_handle where APPEND would put each one: the first deleted slots of the file
// first, in slot order, then new slots at the end. The day's backup comes first, as for
// writeSlot; then all slots are written and flushed once; if anything fails the file is put back
// as it was, length and every byte, nothing counts as written and the error says why. A batch is
// not journaled (RECORD UNDO does not take it back; the day's backup made before it does), and a
// journaled write of a slot the batch changed can no longer be undone, since the slot no longer
// holds what that write left. `placed`, when given, receives where the slots went.
std::optional<CommandError> writeSlots(RunState& run, QByteArrayView slotBytes, SlotBatch* placed,
                                       QStringList* warnings = nullptr);
// The same for `count` slots made on demand by `fill` (see DataFile::writeBatch), so that a large
// batch is never held whole.
std::optional<CommandError> writeSlots(RunState& run, int count, const DataFile::SlotFill& fill,
                                       SlotBatch* placed, QStringList* warnings = nullptr);

// The same as one step of the journal for slots chosen by the caller (a merge): the first
// numbers.size() stored slots of `slotBytes` into the slots numbered in `numbers` (each within the
// file, each once), the rest added at the end. One RECORD UNDO takes the whole step back.
std::optional<CommandError> writeSlotUnit(RunState& run, const QList<int>& numbers,
                                          QByteArrayView slotBytes,
                                          QStringList* warnings = nullptr);

// The files backed up with the data file: env.dat in the working folder and the current item entry
// file.
QStringList backupCompanions(const RunState& run);

// The limits from the settings file: "backup/kept" (7) and "journal/records" (1000); a value that
// is not a whole number from 1 up means the default.
SafetyLimits safetyLimits();

// Opens the safety net of the data file just opened in run.data_handle (see SafetyNet::open) and
// counts its slots again into run.rec_count (a write taken back may have changed them); what the
// opening found goes into `warnings`, or waits in run.untold for the window.
void openSafetyNet(RunState& run, QStringList* warnings);

// The warnings waiting for the window (a write's, the safety net's), worded, taken once.
QStringList takeWarnings(RunState& run);
