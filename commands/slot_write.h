#pragma once

#include "store/journal.h"
#include "store/run_state.h"
#include "store/safety_net.h"
#include "store/site_record.h"

#include <QString>
#include <QStringList>

// Every slot write of every command goes through here, so whatever must accompany a write
// happens in one place: the day's backup before the first write of a day, then the journal record
// (the slot's bytes before and after), flushed, then the slot itself. Slot n of run.data_handle as
// DataFile::write takes it. On failure `message` says why, and the data file and the journal are
// as they were: a journal record that cannot be written means the slot is not written either. A
// backup that cannot be made stops nothing; it is told in `warnings` once a day.
bool writeSlot(RunState& run, int n, const SiteRecord& record, QString* message,
               QStringList* warnings = nullptr);

// The same for the 384 stored bytes of a slot, journaled as `kind` (an undo, a redo).
bool writeSlotBytes(RunState& run, int n, const QByteArray& bytes, journal::Kind kind,
                    QString* message, QStringList* warnings = nullptr);

// The files backed up with the data file: env.dat in the working folder and the current item entry
// file.
QStringList backupCompanions(const RunState& run);

// The limits from the settings file: "backup/kept" (7) and "journal/records" (1000); a value that
// is not a whole number from 1 up means the default.
SafetyLimits safetyLimits();

// Opens the safety net of the data file just opened in run.data_handle (see SafetyNet::open).
void openSafetyNet(RunState& run, QStringList* warnings);
