#include "commands/slot_write.h"

bool writeSlot(DataFile& file, int n, const SiteRecord& record, QString* message)
{
    return file.write(n, record, message);
}
