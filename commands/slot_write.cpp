#include "commands/slot_write.h"

#include "commands/messages.h"
#include "commands/settings.h"
#include "store/env_file.h"

#include <QDateTime>
#include <QDir>
#include <cstring>
#include <limits>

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
    run.safety.open(run.data_handle, safetyLimits(), warnings);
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
            for (const QString& warning : kept)
                run.safety.addWarning(warning);
        }
    } keep{run, kept};
    DataFile& file = run.data_handle;
    const int count = file.isOpen() ? file.slotCount() : -1;
    // Whatever DataFile refuses (nothing open, read-only, a slot out of range, a wrong size) it
    // refuses with its own message, before anything is backed up or journaled.
    if (!file.isOpen() || file.isReadOnly() || count < 0 || n < 1 || n > count + 1 ||
        bytes.size() != slot::Size)
        return file.writeBytes(n, bytes, message);

    QString warning;
    if (run.safety.backupDue())
        run.safety.backUpBeforeWrite(file, backupCompanions(run), &warning);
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
        return false;
    }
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
    QList<int> reuse;
    int from = 1;
    while (reuse.size() < count && from <= slotCount) {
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

    if (count > 0) {
        QString warning;
        run.safety.backUpBeforeWrite(file, backupCompanions(run), &warning);
        if (!warning.isEmpty()) {
            if (warnings)
                warnings->append(warning);
            else
                run.safety.addWarning(warning);
        }
    }
    if (!file.writeBatch(reuse, count, fill, message))
        return false;
    if (placed) {
        placed->added = count - int(reuse.size());
        placed->firstAdded = placed->added > 0 ? slotCount + 1 : 0;
        placed->reused = std::move(reuse);
    }
    return true;
}
