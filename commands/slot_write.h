#pragma once

#include "store/data_file.h"
#include "store/site_record.h"

#include <QString>

// Every slot write of every command goes through here, so whatever must accompany a write
// happens in one place. Slot n as DataFile::write takes it; on failure `message` says why and
// the file is as it was.
bool writeSlot(DataFile& file, int n, const SiteRecord& record, QString* message);
