#pragma once

#include "commands/command_error.h"
#include "store/data_file.h"

#include <QString>
#include <functional>
#include <optional>

namespace commands {

// What a data file must be before env.dat may name it.
enum class DataFileCheck {
    // SET DATA: it opens for reading and writing now, as the open that follows will (a file in
    // use by another copy, or one that cannot be written, is refused).
    OpensForWriting,
    // ENTRY: it is a regular file; the environment takes effect only later.
    RegularFile,
};

// The one routine of SET DATA and ENTRY: make sure the data file exists (created empty when
// missing), write env.dat through `writeEnv` (nothing when written, else the store's report), and
// remove a file this call created when that write
// fails, so a refused command leaves the folder as it was. The open data file is never tried
// again (its own lock would refuse the second open).
std::optional<CommandError>
saveEnvironment(const QString& dataPath, DataFileCheck check, const DataFile& open,
                const std::function<std::optional<StoreError>()>& writeEnv);

} // namespace commands
