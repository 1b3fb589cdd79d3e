#include "commands/slot_write.h"

#include <cstring>
#include <limits>

bool writeSlot(DataFile& file, int n, const SiteRecord& record, QString* message)
{
    return file.write(n, record, message);
}

bool writeSlots(DataFile& file, QByteArrayView slotBytes, SlotBatch* placed, QString* message)
{
    if (slotBytes.size() % slot::Size != 0 ||
        slotBytes.size() / slot::Size > std::numeric_limits<int>::max() - 1) {
        if (message)
            *message = QStringLiteral("A batch of slots must be whole slots; nothing was written");
        return false;
    }
    const char* bytes = slotBytes.data();
    return writeSlots(
        file, int(slotBytes.size() / slot::Size),
        [bytes](int first, int n, char* out) {
            std::memcpy(out, bytes + qsizetype(first) * slot::Size, size_t(n) * slot::Size);
        },
        placed, message);
}

bool writeSlots(DataFile& file, int count, const DataFile::SlotFill& fill, SlotBatch* placed,
                QString* message)
{
    if (count < 0) {
        if (message)
            *message = QStringLiteral("No slots to write; nothing was written");
        return false;
    }
    const int slotCount = file.slotCount();
    if (slotCount < 0) {
        if (message)
            *message = file.isOpen() ? QStringLiteral("Cannot read data file \"%1\"; nothing was "
                                                      "written")
                                           .arg(file.path())
                                     : QStringLiteral("No data file is open; nothing was written");
        return false;
    }

    // The deleted slots APPEND would fill, in slot order, as many as the batch needs.
    QList<int> reuse;
    int from = 1;
    while (reuse.size() < count && from <= slotCount) {
        const int hit = file.scan(from, slotCount, DataFile::Match::Deleted, nullptr, message);
        if (hit < 0) {
            if (message)
                *message += QStringLiteral("; nothing was written");
            return false;
        }
        if (hit == 0)
            break;
        reuse.append(hit);
        from = hit + 1;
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
