#include "commands/slot_write.h"

#include "commands/messages.h"
#include "commands/settings.h"
#include "store/env_file.h"

#include <QDateTime>
#include <QDir>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Failure = std::optional<CommandError>;

// A store report of a failure before anything was written.
CommandError nothingWritten(const StoreError& report)
{
    return CommandError::nothingWritten(report);
}

// A warning of the store's, worded for whoever tells it.
void warn(QStringList* warnings, RunState& run, const StoreError& warning)
{
    if (warning.kind == StoreError::Kind::None)
        return;
    (warnings ? *warnings : run.untold).append(messages::text(warning));
}

StoreError noWarning()
{
    return StoreError::about(StoreError::Kind::None, {});
}

// DataFile::writeBytes and writeBatch, their report as the command's.
Failure writeBytes(DataFile& file, int n, const QByteArray& bytes)
{
    StoreError error;
    if (file.writeBytes(n, bytes, &error))
        return std::nullopt;
    return CommandError::of(error);
}

Failure writeBatch(DataFile& file, const QList<int>& reuse, int count,
                   const DataFile::SlotFill& fill)
{
    StoreError error;
    if (file.writeBatch(reuse, count, fill, &error))
        return std::nullopt;
    return CommandError::of(error);
}

Failure writeUnit(RunState& run, const QList<int>& reuse, int count, const DataFile::SlotFill& fill,
                  SlotBatch* placed, QStringList* warnings);

int positiveSetting(QSettings& settings, const QString& key, int fallback)
{
    bool ok = false;
    const int value = settings.value(key, fallback).toInt(&ok);
    return ok && value >= 1 && value <= 1'000'000 ? value : fallback;
}

} // namespace

QStringList backupCompanions(const RunState& run)
{
    return {QDir::current().filePath(env_file_name), run.item_file};
}

SafetyLimits safetyLimits()
{
    SafetyLimits limits;
    const auto settings = openSettings();
    limits.backupsKept =
        positiveSetting(*settings, QStringLiteral("backup/kept"), limits.backupsKept);
    limits.journalRecords =
        positiveSetting(*settings, QStringLiteral("journal/records"), limits.journalRecords);
    return limits;
}

void openSafetyNet(RunState& run, QStringList* warnings)
{
    QList<StoreError> found;
    run.safety.open(run.data_handle, safetyLimits(), &found);
    // A write taken back at the opening may have changed the file's length.
    if (run.data_handle.isOpen())
        run.rec_count = qMax(0, run.data_handle.slotCount());
    // What the journal's opening found comes first: it explains a refusal after it.
    QStringList told = messages::safetyOpening(run.safety.opening());
    for (const StoreError& warning : found)
        told.append(messages::text(warning));
    (warnings ? *warnings : run.untold) += told;
}

QStringList takeWarnings(RunState& run)
{
    QStringList told;
    for (const StoreError& warning : run.safety.takeWarnings())
        told.append(messages::text(warning));
    return told + std::exchange(run.untold, {});
}

std::optional<CommandError> writeSlotBytes(RunState& run, int n, const QByteArray& bytes,
                                           journal::Kind kind, QStringList* warnings)
{
    // With nobody to give them to, the warnings wait in the safety net for the window.
    QStringList kept;
    if (!warnings)
        warnings = &kept;
    struct Keep {
        RunState& run;
        QStringList& kept;
        ~Keep()
        {
            run.safety.slotWritten();
            run.untold += kept;
        }
    } keep{run, kept};
    DataFile& file = run.data_handle;
    const qint64 length = file.isOpen() ? file.length() : -1;
    const int count = length >= 0 ? DataFile::slotCountForLength(length) : -1;
    // Whatever DataFile refuses (nothing open, read-only, a slot out of range, a wrong size) it
    // refuses with its own message, before anything is backed up or journaled.
    if (!file.isOpen() || file.isReadOnly() || count < 0 || n < 1 || n > count + 1 ||
        bytes.size() != slot::Size)
        return writeBytes(file, n, bytes);

    StoreError warning = noWarning();
    if (run.safety.backupDue())
        run.safety.backUpBeforeWrite(file, backupCompanions(run), &warning, true);
    warn(warnings, run, warning);

    StoreError why;
    Journal* journal = run.safety.journal(&why);
    if (!journal)
        return nothingWritten(why);

    journal::Record record;
    record.kind = kind;
    record.slot = n;
    record.extended = n == count + 1;
    record.lengthBefore = length;
    record.time = QDateTime::currentMSecsSinceEpoch();
    record.before = QByteArray(slot::Size, ' ');
    if (!record.extended) {
        // A short last slot reads as its bytes filled up with spaces, as it is kept here.
        if (file.readSlots(n, 1, record.before.data(), &why) < 0)
            return nothingWritten(why);
    }
    record.after = bytes;
    // The day's copy, while it is still being made, takes the slot as it is now.
    run.safety.keepBeforeWrite(n, record.before);
    // Where APPEND's search may start, if that is known for the file as it is before the write.
    FreeSlotHint& freeSlots = run.safety.freeSlots();
    const std::optional<int> firstFree = freeSlots.known(file, *journal);

    warning = noWarning();
    if (!journal->append(record, &why, &warning))
        return nothingWritten(why);
    warn(warnings, run, warning);
    if (Failure failed = writeBytes(file, n, bytes)) {
        // The slot is as it was, so the record describes nothing that happened.
        journal->dropLast(nullptr);
        freeSlots.forget();
        return failed;
    }
    if (firstFree)
        freeSlots.written(
            FreeSlotHint::after(*firstFree, n, slot::bytesDeleted(bytes.constData(), bytes.size())),
            file, *journal);
    else
        freeSlots.forget();
    return std::nullopt;
}

std::optional<CommandError> writeSlot(RunState& run, int n, const SiteRecord& record,
                                      QStringList* warnings)
{
    return writeSlotBytes(run, n, slot::encode(record), journal::Kind::Write, warnings);
}

std::optional<CommandError> writeSlots(RunState& run, QByteArrayView slotBytes, SlotBatch* placed,
                                       QStringList* warnings)
{
    if (slotBytes.size() % slot::Size != 0 ||
        slotBytes.size() / slot::Size > std::numeric_limits<int>::max() - 1)
        return CommandError::about(CommandError::Kind::BatchNotWholeSlots, {});
    const char* bytes = slotBytes.data();
    return writeSlots(
        run, int(slotBytes.size() / slot::Size),
        [bytes](int first, int n, char* out) {
            std::memcpy(out, bytes + qsizetype(first) * slot::Size, size_t(n) * slot::Size);
        },
        placed, warnings);
}

std::optional<CommandError> writeSlots(RunState& run, int count, const DataFile::SlotFill& fill,
                                       SlotBatch* placed, QStringList* warnings)
{
    DataFile& file = run.data_handle;
    if (count < 0)
        return CommandError::about(CommandError::Kind::NoSlotsToWrite, {});
    const int slotCount = file.slotCount();
    if (!file.isOpen() || file.isReadOnly() || slotCount < 0) {
        // DataFile refuses these with its own message, before anything is backed up.
        if (!file.isOpen() || file.isReadOnly())
            return writeBatch(file, {}, count, fill);
        return CommandError::about(CommandError::Kind::CannotReadBeforeBatch, file.path());
    }

    // The deleted slots APPEND would fill, in slot order, as many as the batch needs.
    // At most as many as the journal keeps records: the bytes of each go into it first (a
    // larger import fills the rest at the end).
    QList<int> reuse;
    const int reuseLimit = qMin(count, run.safety.limits().journalRecords);
    int from = run.safety.freeSlots().searchFrom(file, run.safety.journalIfOpen());
    while (reuse.size() < reuseLimit && from <= slotCount) {
        StoreError report;
        const int hit = file.scan(from, slotCount, DataFile::Match::Deleted, nullptr, &report);
        if (hit < 0)
            return nothingWritten(report);
        if (hit == 0)
            break;
        reuse.append(hit);
        from = hit + 1;
    }

    return writeUnit(run, reuse, count, fill, placed, warnings);
}

std::optional<CommandError> writeSlotUnit(RunState& run, const QList<int>& numbers,
                                          QByteArrayView slotBytes, QStringList* warnings)
{
    DataFile& file = run.data_handle;
    const int slotCount = file.slotCount();
    if (slotBytes.size() % slot::Size != 0 || slotBytes.size() / slot::Size < numbers.size() ||
        slotBytes.size() / slot::Size > std::numeric_limits<int>::max() - 1)
        return CommandError::about(CommandError::Kind::BatchNotWholeSlots, {});
    if (!file.isOpen() || file.isReadOnly())
        return writeBatch(file, {}, 0, DataFile::SlotFill());
    if (slotCount < 0)
        return CommandError::about(CommandError::Kind::CannotReadBeforeBatch, file.path());
    const char* bytes = slotBytes.data();
    return writeUnit(
        run, numbers, int(slotBytes.size() / slot::Size),
        [bytes](int first, int n, char* out) {
            std::memcpy(out, bytes + qsizetype(first) * slot::Size, size_t(n) * slot::Size);
        },
        nullptr, warnings);
}

namespace {

Failure writeUnit(RunState& run, const QList<int>& reuse, int count, const DataFile::SlotFill& fill,
                  SlotBatch* placed, QStringList* warnings)
{
    DataFile& file = run.data_handle;
    const int slotCount = file.slotCount();
    if (count == 0)
        return writeBatch(file, reuse, count, fill);
    // A batch is no slot write: where APPEND's search may start is searched for again after it.
    run.safety.freeSlots().forget();
    StoreError warning = noWarning();
    run.safety.backUpBeforeWrite(file, backupCompanions(run), &warning);
    warn(warnings, run, warning);

    // The batch is one step of the journal: its head and the bytes of every slot it reuses,
    // flushed before any slot is written, then the slots, then its end. Taken back at the next
    // start if the end is missing, and by RECORD UNDO as a whole.
    StoreError why;
    Journal* journal = run.safety.journal(&why);
    if (!journal)
        return nothingWritten(why);
    const qint64 oldLength = file.length();
    if (oldLength < 0)
        return CommandError::about(CommandError::Kind::CannotReadBeforeBatch, file.path());
    const int added = count - int(reuse.size());
    journal::Record head;
    head.kind = journal::Kind::Batch;
    head.time = QDateTime::currentMSecsSinceEpoch();
    head.unit = journal->nextUnit();
    head.reused = int(reuse.size());
    head.entries = count;
    head.lengthBefore = oldLength;
    head.lengthAfter = added > 0
                           ? qint64(DataFile::slotCountForLength(oldLength) + added) * slot::Size
                           : oldLength;
    std::vector<journal::Record> unit{head};
    // The reused slots' new bytes are asked for first, as the batch would ask for them.
    QByteArray reusedBytes(reuse.size() * slot::Size, Qt::Uninitialized);
    for (qsizetype i = 0; i < reuse.size(); ++i)
        fill(int(i), 1, reusedBytes.data() + i * slot::Size);
    for (qsizetype i = 0; i < reuse.size(); ++i) {
        journal::Record part;
        part.kind = journal::Kind::UnitSlot;
        part.unit = head.unit;
        part.time = head.time;
        part.slot = reuse[i];
        part.before = QByteArray(slot::Size, ' ');
        if (file.readSlots(reuse[i], 1, part.before.data(), &why) < 0)
            return nothingWritten(why);
        part.after = reusedBytes.mid(i * slot::Size, slot::Size);
        unit.push_back(std::move(part));
    }
    warning = noWarning();
    if (!journal->append(unit, &why, &warning))
        return nothingWritten(why);
    const int reusedCount = int(reuse.size());
    const DataFile::SlotFill served = [&](int first, int n, char* out) {
        if (first < reusedCount) {
            std::memcpy(out, reusedBytes.constData() + qsizetype(first) * slot::Size,
                        size_t(n) * slot::Size);
            return;
        }
        fill(first, n, out);
    };
    if (Failure failed = writeBatch(file, reuse, count, served)) {
        // writeBatch put the file back as it was; opening the journal again makes sure of it
        // and takes the unit back out.
        run.safety.closeJournal();
        run.safety.journal(nullptr);
        return failed;
    }
    journal::Record end;
    end.kind = journal::Kind::UnitEnd;
    end.unit = head.unit;
    end.time = head.time;
    if (!journal->append(end, &why, &warning)) {
        // Not known to be finished, so not finished: opening the journal again puts the file
        // back as it was before the batch.
        run.safety.closeJournal();
        run.safety.journal(nullptr);
        return nothingWritten(why);
    }
    warn(warnings, run, warning);
    if (placed) {
        placed->added = count - int(reuse.size());
        placed->firstAdded = placed->added > 0 ? slotCount + 1 : 0;
        placed->reused = reuse;
    }
    return std::nullopt;
}

} // namespace
