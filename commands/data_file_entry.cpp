/*
 * Changes one slot's data path in a copy of the table, passes saveEnvironment the env.dat write as
 * a callback, and adopts the copy only on success.
 */
#include "commands/data_file_entry.h"

#include "commands/environment_save.h"

namespace commands {

std::optional<CommandError> entry(EnvTable& table, int slot, const QString& path,
                                  const DataFile& open)
{
    EnvTable entered = table;
    // `slot` counts from 1: slot 3 is data_path[2].
    entered.data_path[size_t(slot - 1)] = path;
    auto error =
        saveEnvironment(path, DataFileCheck::RegularFile, open, [&]() -> std::optional<StoreError> {
            StoreError report;
            if (writeEnvFile(env_file_name, slot, entered, &report))
                return std::nullopt;
            return report;
        });
    if (!error)
        table = entered;
    return error;
}

} // namespace commands
