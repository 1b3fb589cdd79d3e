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

// The sentence of a write that did not happen, composed by the messages module.
void setMessage(QString* message, const CommandError& error)
{
    if (message)
        *message = messages::text(error);
}

// A store report of a failure before anything was written.
void setNothingWritten(QString* message, const QString& report)
{
    CommandError error = CommandError::store(report);
    error.kind = CommandError::Kind::StoreNothingWritten;
    setMessage(message, error);
}

bool writeUnit(RunState& run, const QList<int>& reuse, int count, const DataFile::SlotFill& fill,
               SlotBatch* placed, QString* message, QStringList* warnings);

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
    QStringList told;
    run.safety.open(run.data_handle, safetyLimits(), &told);
    // A write taken back at the opening may have changed the file's length.
    if (run.data_handle.isOpen())
        run.rec_count = qMax(0, run.data_handle.slotCount());
    // What the journal's opening found comes first: it explains a refusal after it.
    told = messages::safetyOpening(run.safety.opening()) + told;
    if (warnings)
        *warnings += told;
    else
        for (const QString& warning : told)
            run.safety.addWarning(warning);
}

bool writeSlotBytes(RunState& run, int n, const QByteArray& bytes, journal::Kind kind,
                    QString* message, QStringList* warnings)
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
            for (const QString& warning : kept)
                run.safety.addWarning(warning);
        }
    } keep{run, kept};
    DataFile& file = run.data_handle;
    const qint64 length = file.isOpen() ? file.length() : -1;
    const int count = length >= 0 ? DataFile::slotCountForLength(length) : -1;
    // Whatever DataFile refuses (nothing open, read-only, a slot out of range, a wrong size) it
    // refuses with its own message, before anything is backed up or journaled.
    if (!file.isOpen() || file.isReadOnly() || count < 0 || n < 1 || n > count + 1 ||
        bytes.size() != slot::Size)
        return file.writeBytes(n, bytes, message);

    QString warning;
    if (run.safety.backupDue())
        run.safety.backUpBeforeWrite(file, backupCompanions(run), &warning, true);
    if (!warning.isEmpty())
        warnings->append(warning);

    QString why;
    Journal* journal = run.safety.journal(&why);
    if (!journal) {
        setNothingWritten(message, why);
        return false;
    }

    journal::Record record;
    record.kind = kind;
    record.slot = n;
    record.extended = n == count + 1;
    record.lengthBefore = length;
    record.time = QDateTime::currentMSecsSinceEpoch();
    record.before = QByteArray(slot::Size, ' ');
    if (!record.extended) {
        // A short last slot reads as its bytes filled up with spaces, as it is kept here.
        if (file.readSlots(n, 1, record.before.data(), &why) < 0) {
            setNothingWritten(message, why);
            return false;
        }
    }
    record.after = bytes;
    // The day's copy, while it is still being made, takes the slot as it is now.
    run.safety.keepBeforeWrite(n, record.before);
    // Where APPEND's search may start, if that is known for the file as it is before the write.
    FreeSlotHint& freeSlots = run.safety.freeSlots();
    const std::optional<int> firstFree = freeSlots.known(file, *journal);

    warning.clear();
    if (!journal->append(record, &why, &warning)) {
        setNothingWritten(message, why);
        return false;
    }
    if (!warning.isEmpty())
        warnings->append(warning);
    if (!file.writeBytes(n, bytes, message)) {
        // The slot is as it was, so the record describes nothing that happened.
        journal->dropLast(nullptr);
        freeSlots.forget();
        return false;
    }
    if (firstFree)
        freeSlots.written(
            FreeSlotHint::after(*firstFree, n, slot::bytesDeleted(bytes.constData(), bytes.size())),
            file, *journal);
    else
        freeSlots.forget();
    return true;
}

bool writeSlot(RunState& run, int n, const SiteRecord& record, QString* message,
               QStringList* warnings)
{
    return writeSlotBytes(run, n, slot::encode(record), journal::Kind::Write, message, warnings);
}

bool writeSlots(RunState& run, QByteArrayView slotBytes, SlotBatch* placed, QString* message,
                QStringList* warnings)
{
    if (slotBytes.size() % slot::Size != 0 ||
        slotBytes.size() / slot::Size > std::numeric_limits<int>::max() - 1) {
        setMessage(message, CommandError::about(CommandError::Kind::BatchNotWholeSlots, {}));
        return false;
    }
    const char* bytes = slotBytes.data();
    return writeSlots(
        run, int(slotBytes.size() / slot::Size),
        [bytes](int first, int n, char* out) {
            std::memcpy(out, bytes + qsizetype(first) * slot::Size, size_t(n) * slot::Size);
        },
        placed, message, warnings);
}

bool writeSlots(RunState& run, int count, const DataFile::SlotFill& fill, SlotBatch* placed,
                QString* message, QStringList* warnings)
{
    DataFile& file = run.data_handle;
    if (count < 0) {
        setMessage(message, CommandError::about(CommandError::Kind::NoSlotsToWrite, {}));
        return false;
    }
    const int slotCount = file.slotCount();
    if (!file.isOpen() || file.isReadOnly() || slotCount < 0) {
        // DataFile refuses these with its own message, before anything is backed up.
        if (!file.isOpen() || file.isReadOnly())
            return file.writeBatch({}, count, fill, message);
        setMessage(message,
                   CommandError::about(CommandError::Kind::CannotReadBeforeBatch, file.path()));
        return false;
    }

    // The deleted slots APPEND would fill, in slot order, as many as the batch needs.
    // At most as many as the journal keeps records: the bytes of each go into it first (a
    // larger import fills the rest at the end).
    QList<int> reuse;
    const int reuseLimit = qMin(count, run.safety.limits().journalRecords);
    int from = run.safety.freeSlots().searchFrom(file, run.safety.journalIfOpen());
    while (reuse.size() < reuseLimit && from <= slotCount) {
        QString report;
        const int hit = file.scan(from, slotCount, DataFile::Match::Deleted, nullptr, &report);
        if (hit < 0) {
            setNothingWritten(message, report);
            return false;
        }
        if (hit == 0)
            break;
        reuse.append(hit);
        from = hit + 1;
    }

    return writeUnit(run, reuse, count, fill, placed, message, warnings);
}

bool writeSlotUnit(RunState& run, const QList<int>& numbers, QByteArrayView slotBytes,
                   QString* message, QStringList* warnings)
{
    DataFile& file = run.data_handle;
    const int slotCount = file.slotCount();
    if (slotBytes.size() % slot::Size != 0 || slotBytes.size() / slot::Size < numbers.size() ||
        slotBytes.size() / slot::Size > std::numeric_limits<int>::max() - 1) {
        setMessage(message, CommandError::about(CommandError::Kind::BatchNotWholeSlots, {}));
        return false;
    }
    if (!file.isOpen() || file.isReadOnly())
        return file.writeBatch({}, 0, DataFile::SlotFill(), message);
    if (slotCount < 0) {
        setMessage(message,
                   CommandError::about(CommandError::Kind::CannotReadBeforeBatch, file.path()));
        return false;
    }
    const char* bytes = slotBytes.data();
    return writeUnit(
        run, numbers, int(slotBytes.size() / slot::Size),
        [bytes](int first, int n, char* out) {
            std::memcpy(out, bytes + qsizetype(first) * slot::Size, size_t(n) * slot::Size);
        },
        nullptr, message, warnings);
}

namespace {

bool writeUnit(RunState& run, const QList<int>& reuse, int count, const DataFile::SlotFill& fill,
               SlotBatch* placed, QString* message, QStringList* warnings)
{
    DataFile& file = run.data_handle;
    const int slotCount = file.slotCount();
    if (count == 0)
        return file.writeBatch(reuse, count, fill, message);
    // A batch is no slot write: where APPEND's search may start is searched for again after it.
    run.safety.freeSlots().forget();
    QString warning;
    run.safety.backUpBeforeWrite(file, backupCompanions(run), &warning);
    if (!warning.isEmpty()) {
        if (warnings)
            warnings->append(warning);
        else
            run.safety.addWarning(warning);
    }

    // The batch is one step of the journal: its head and the bytes of every slot it reuses,
    // flushed before any slot is written, then the slots, then its end. Taken back at the next
    // start if the end is missing, and by RECORD UNDO as a whole.
    QString why;
    Journal* journal = run.safety.journal(&why);
    if (!journal) {
        setNothingWritten(message, why);
        return false;
    }
    const qint64 oldLength = file.length();
    if (oldLength < 0) {
        setMessage(message,
                   CommandError::about(CommandError::Kind::CannotReadBeforeBatch, file.path()));
        return false;
    }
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
        if (file.readSlots(reuse[i], 1, part.before.data(), &why) < 0) {
            setNothingWritten(message, why);
            return false;
        }
        part.after = reusedBytes.mid(i * slot::Size, slot::Size);
        unit.push_back(std::move(part));
    }
    warning.clear();
    if (!journal->append(unit, &why, &warning)) {
        setNothingWritten(message, why);
        return false;
    }
    const int reusedCount = int(reuse.size());
    const DataFile::SlotFill served = [&](int first, int n, char* out) {
        if (first < reusedCount) {
            std::memcpy(out, reusedBytes.constData() + qsizetype(first) * slot::Size,
                        size_t(n) * slot::Size);
            return;
        }
        fill(first, n, out);
    };
    if (!file.writeBatch(reuse, count, served, message)) {
        // writeBatch put the file back as it was; opening the journal again makes sure of it
        // and takes the unit back out.
        run.safety.closeJournal();
        run.safety.journal(nullptr);
        return false;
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
        setNothingWritten(message, why);
        return false;
    }
    if (!warning.isEmpty()) {
        if (warnings)
            warnings->append(warning);
        else
            run.safety.addWarning(warning);
    }
    if (placed) {
        placed->added = count - int(reuse.size());
        placed->firstAdded = placed->added > 0 ? slotCount + 1 : 0;
        placed->reused = reuse;
    }
    return true;
}

} // namespace
