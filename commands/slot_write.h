#pragma once

#include "store/data_file.h"
#include "store/site_record.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// Every slot write of every command goes through here, so whatever must accompany a write
// happens in one place. Slot n as DataFile::write takes it; on failure `message` says why and
// the file is as it was.
bool writeSlot(DataFile& file, int n, const SiteRecord& record, QString* message);

// Where a batch went: the deleted slots it filled, in order, then the slots it added at the end.
struct SlotBatch {
    QList<int> reused;
    int firstAdded = 0; // the first slot added at the end, 0 when none was
    int added = 0;      // how many were added there
};

// A batch of stored slots (slotBytes.size() / 384 of them, in order, as slot::encode makes them)
// put where APPEND would put each one: the first deleted slots of the file first, in slot order,
// then new slots at the end. All slots are written, then flushed once; if anything fails the file
// is put back as it was, length and every byte, nothing counts as written and `message` says why.
// `placed`, when given, receives where the slots went.
bool writeSlots(DataFile& file, QByteArrayView slotBytes, SlotBatch* placed, QString* message);
// The same for `count` slots made on demand by `fill` (see DataFile::writeBatch), so that a large
// batch is never held whole.
bool writeSlots(DataFile& file, int count, const DataFile::SlotFill& fill, SlotBatch* placed,
                QString* message);
