#include "commands/set_data.h"

#include "commands/data_file_open.h"
#include "commands/environment_save.h"
#include "store/env_ops.h"

namespace commands {

SetDataOutcome set_data(RunState& run, const EnvTable& table)
{
    SetDataOutcome outcome;
    const int slot = table.selected_slot;
    const QString& dataPath = table.data_path[size_t(slot - 1)];
    if (dataPath.isEmpty()) {
        CommandError error;
        error.kind = CommandError::Kind::NoDataPathForSlot;
        error.count = slot;
        outcome.refused = error;
        return outcome;
    }
    // env.dat is written only once the data file is known to open.
    outcome.refused = saveEnvironment(dataPath, DataFileCheck::OpensForWriting, run.data_handle,
                                      [&]() -> std::optional<StoreError> {
                                          StoreError report;
                                          if (save_env_file(run, table, &report))
                                              return std::nullopt;
                                          return report;
                                      });
    if (outcome.refused)
        return outcome;
    // Then the slot's files become the run's: its names, its data file. The windows show them.
    select_env_slot(run, table);
    outcome.categories = load_categories(run.item_file);
    run.shownCategoriesFile = run.item_file;
    outcome.openWarning = open_data_file(run);
    return outcome;
}

} // namespace commands
